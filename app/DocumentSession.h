#pragma once

#include "automation/Options.h"
#include "image/FileResult.h"
#include "image/HexDoc.h"
#include "image/Prompter.h"

#include <filesystem>
#include <memory>
#include <string>

namespace korvane {

// The one open memory image and its file: New, Open, Save and Close with their questions,
// the remembered folder, and the name the window shows. No window here: the frame asks for
// file names and shows the result.
class CDocumentSession {
public:
    CDocumentSession(COptions& options, Prompter& prompter) : options_(options), prompter_(prompter) {}

    CHexDoc* Document() { return document_.get(); }
    const CHexDoc* Document() const { return document_.get(); }
    bool HasDocument() const { return document_ != nullptr; }
    const std::filesystem::path& Path() const { return path_; }
    // The full path of a saved or opened image, else its title ("Hex File1", ...).
    std::string Name() const;
    // The file name alone, or the title: what the title bar shows.
    std::string ShortName() const;
    bool IsModified() const { return document_ && document_->IsModified(); }

    // A blank image of the device, untitled.
    CHexDoc& New(const CHIPINFO& device);
    // Reads the file into a new image laid out for the device (HEX) or as a binary image. On
    // failure the reader has told the user and the session is left without a document.
    FileResult Open(const std::filesystem::path& path, const CHIPINFO* device);
    // Saves under the path, in the layout of the image's own device: "Do you want to overwrite
    // existing file?" first when the image already has a path and the file exists. The image
    // takes the path once saved.
    FileResult Save(const std::filesystem::path& path);
    // Reads the image's file again for the image's own device; on failure the reader has told
    // the user and the image stays.
    FileResult Reload();
    void Close();
    // An image brought back from its recovery copy: named by its own file again, or untitled.
    CHexDoc& Adopt(std::unique_ptr<CHexDoc> document, const std::filesystem::path& original);

    // A device picked in the device bar: the image is laid out for it, unless it already is.
    // True when the image was laid out again.
    bool LayOutFor(const CHIPINFO& device);
    // The board run is over: a read that changed the image made it modified. True then.
    bool RunEnded() { return document_ && document_->EndDeviceRead(); }

private:
    COptions& options_;
    Prompter& prompter_;
    std::unique_ptr<CHexDoc> document_;
    std::filesystem::path path_;
    std::string title_;
    int untitledCount_ = 0;
};

}  // namespace korvane
