#include "app/DocumentSession.h"

#include "image/DocumentFile.h"
#include "link/ComPort.h"

#include <system_error>

namespace korvane {
namespace {

std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal();
}

}  // namespace

std::string CDocumentSession::Name() const { return path_.empty() ? title_ : path_.string(); }

std::string CDocumentSession::ShortName() const { return path_.empty() ? title_ : path_.filename().string(); }

CHexDoc& CDocumentSession::New(const CHIPINFO& device) {
    Close();
    document_ = std::make_unique<CHexDoc>();
    document_->NewImage(device);
    title_ = "Hex File" + std::to_string(++untitledCount_);
    return *document_;
}

FileResult CDocumentSession::Open(const std::filesystem::path& path, const CHIPINFO* device) {
    Close();
    const std::filesystem::path absolute = Absolute(path);
    options_.lastDir = Utils::GetFolder(absolute.string());
    auto document = std::make_unique<CHexDoc>();
    FileResult result = LoadDocument(*document, absolute, device, prompter_);
    if (!result.IsOk()) return result;
    document_ = std::move(document);
    path_ = absolute;
    title_ = path_.filename().string();
    return result;
}

FileResult CDocumentSession::Reload() {
    if (!document_) return FileResult::Refused();
    auto document = std::make_unique<CHexDoc>();
    FileResult result = LoadDocument(*document, path_, document_->Device(), prompter_);
    if (result.IsOk()) document_ = std::move(document);
    return result;
}

FileResult CDocumentSession::Save(const std::filesystem::path& path) {
    if (!document_) return FileResult::Refused();
    std::error_code error;
    if (!path_.empty() && std::filesystem::exists(path, error) &&
        !prompter_.AskYesNo("Do you want to overwrite existing file?", MessageIcon::Question))
        return FileResult::Refused();
    FileResult result = SaveDocument(*document_, path, prompter_);
    if (result.IsOk()) {
        path_ = Absolute(path);
        title_ = path_.filename().string();
    }
    return result;
}

bool CDocumentSession::LayOutFor(const CHIPINFO& device) {
    if (!document_ || document_->Device() == &device) return false;
    document_->ChangeDevice(device);
    return true;
}

CHexDoc& CDocumentSession::Adopt(std::unique_ptr<CHexDoc> document, const std::filesystem::path& original) {
    Close();
    document_ = std::move(document);
    path_ = original;
    title_ = path_.empty() ? "Hex File" + std::to_string(++untitledCount_) : path_.filename().string();
    return *document_;
}

void CDocumentSession::Close() {
    document_.reset();
    path_.clear();
    title_.clear();
}

}  // namespace korvane
