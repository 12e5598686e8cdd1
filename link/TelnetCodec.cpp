/*
 * Client side of a Telnet stream with the COM port option, as a byte-at-a-time state machine.
 * Receive moves parse_ through data, IAC, verb and subnegotiation states, appends plain bytes to
 * the caller's data, and hands finished commands to OnVerb and OnSubnegotiation. Those update the
 * per-option tables local_ and remote_, queue replies for TakeReplies, and store the server's COM
 * port answers and line and modem states. All parse state lives in members, so a command may be
 * split over any number of Receive calls. The static encoders build outgoing frames without
 * touching that state.
 */
#include "link/TelnetCodec.h"

namespace korvane {

using namespace telnet;

namespace {

// Options the client does when asked, and options it lets the server do.
bool DoesLocally(std::uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kComPort;
}
bool AcceptsFromServer(std::uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kEcho;
}

}  // namespace

TelnetCodec::TelnetCodec() { sub_.reserve(kMaxSubnegotiation); }

void TelnetCodec::Request(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option) {
    (verb == kWill ? local_ : remote_)[option] = Side::WantYes;
    out.insert(out.end(), {kIac, verb, option});
}

std::vector<std::uint8_t> TelnetCodec::Opening() {
    std::vector<std::uint8_t> out;
    // Fifteen bytes in all, starting IAC WILL 44. Every option requested goes to WantYes, so the
    // server's answers are not answered again.
    Request(out, kWill, kComPort);
    Request(out, kWill, kBinary);
    Request(out, kDo, kBinary);
    Request(out, kWill, kSuppressGoAhead);
    Request(out, kDo, kSuppressGoAhead);
    return out;
}

void TelnetCodec::Send(std::uint8_t verb, std::uint8_t option) { replies_.insert(replies_.end(), {kIac, verb, option}); }

void TelnetCodec::OnVerb(std::uint8_t verb, std::uint8_t option) {
    // A request answers a request of ours, or is answered once; a state already reached is
    // not acknowledged again, so two ends never loop.
    switch (verb) {
    case kWill:
    case kWont: {
        Side& side = remote_[option];
        if (verb == kWill) {
            // Example: an unasked WILL ECHO finds remote_[1] at No, is accepted, becomes Yes and
            // queues IAC DO 1. A WILL for an option not in AcceptsFromServer queues DONT instead.
            if (side == Side::No) {
                const bool accept = AcceptsFromServer(option);
                side = accept ? Side::Yes : Side::No;
                Send(accept ? kDo : kDont, option);
            } else if (side != Side::Yes) {
                // A WILL after our DO (WantYes) completes the request silently; a WILL while
                // WantNo leaves the option off.
                side = side == Side::WantYes ? Side::Yes : Side::No;
            }
        } else if (side == Side::Yes) {
            side = Side::No;
            Send(kDont, option);
        } else {
            // A WONT while WantYes is the server refusing our request, so it ends at No without a
            // reply.
            side = Side::No;
        }
        break;
    }
    case kDo:
    case kDont: {
        Side& side = local_[option];
        const Side before = side;
        if (verb == kDo) {
            if (side == Side::No) {
                const bool accept = DoesLocally(option);
                side = accept ? Side::Yes : Side::No;
                Send(accept ? kWill : kWont, option);
            } else if (side != Side::Yes) {
                side = side == Side::WantYes ? Side::Yes : Side::No;
            }
        } else if (side == Side::Yes) {
            side = Side::No;
            Send(kWont, option);
        } else {
            side = Side::No;
        }
        // Agreement follows the client's side. Yes gives Agreed, and falling to No from WantYes or
        // Yes gives Refused. A DONT for an option never asked about leaves Pending. Example: after
        // Opening sets WantYes, the server's DONT 44 gives Refused.
        if (option == kComPort) {
            if (side == Side::Yes) comPort_ = Agreement::Agreed;
            else if (before != Side::No) comPort_ = Agreement::Refused;
        }
        break;
    }
    default: break;
    }
}

void TelnetCodec::OnSubnegotiation() {
    if (subOption_ != kComPort || sub_.empty() || subOverflow_) return;
    const std::uint8_t code = sub_.front();
    if (code < kServerOffset) return;  // a server never sends client commands
    const std::uint8_t command = static_cast<std::uint8_t>(code - kServerOffset);
    std::vector<std::uint8_t> value(sub_.begin() + 1, sub_.end());
    // A notification is kept only when it carries exactly one byte; any other length lands in
    // answers_ under its command. Example: 101 followed by four bytes stores them as
    // answers_[kSetBaudRate].
    if (command == kNotifyLineState && value.size() == 1) lineState_ = value.front();
    else if (command == kNotifyModemState && value.size() == 1) modemState_ = value.front();
    else answers_[command] = std::move(value);
}

void TelnetCodec::Receive(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data) {
    for (const std::uint8_t byte : bytes) {
        switch (parse_) {
        case Parse::Data:
            if (byte == kIac) parse_ = Parse::Iac;
            else data.push_back(byte);
            break;
        case Parse::Iac:
            if (byte == kIac) {
                data.push_back(kIac);
                parse_ = Parse::Data;
            } else if (byte >= kWill) {
                verb_ = byte;
                parse_ = Parse::Verb;
            } else if (byte == kSb) {
                parse_ = Parse::SubOption;
            } else {
                parse_ = Parse::Data;  // NOP, go-ahead, a stray SE and the like carry nothing here
            }
            break;
        case Parse::Verb:
            OnVerb(verb_, byte);
            parse_ = Parse::Data;
            break;
        case Parse::SubOption:
            subOption_ = byte;
            sub_.clear();
            subOverflow_ = false;
            parse_ = Parse::SubData;
            break;
        case Parse::SubData:
            if (byte == kIac) {
                parse_ = Parse::SubIac;
            } else if (sub_.size() < kMaxSubnegotiation) {
                sub_.push_back(byte);
            } else {
                // Past the cap the rest is still consumed up to IAC SE, but OnSubnegotiation then
                // drops the whole truncated subnegotiation.
                subOverflow_ = true;
            }
            break;
        case Parse::SubIac:
            if (byte == kIac) {
                if (sub_.size() < kMaxSubnegotiation) sub_.push_back(kIac);
                else subOverflow_ = true;
                parse_ = Parse::SubData;
            } else if (byte == kSe) {
                OnSubnegotiation();
                parse_ = Parse::Data;
            } else {
                // An unterminated subnegotiation: drop it and take the byte as a command.
                parse_ = Parse::Iac;
                const std::uint8_t again[] = {byte};
                // The byte is fed again in the Iac state, which takes it as the command after IAC.
                // That state never recurses, so the depth is one.
                Receive(again, data);
            }
            break;
        }
    }
}

std::vector<std::uint8_t> TelnetCodec::TakeReplies() {
    std::vector<std::uint8_t> out;
    // Swapping leaves replies_ empty, so each reply is handed out once.
    out.swap(replies_);
    return out;
}

void TelnetCodec::EncodeData(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    out.reserve(out.size() + bytes.size());
    for (const std::uint8_t byte : bytes) {
        out.push_back(byte);
        // Doubling keeps a data byte from being read as IAC; e.g. FF 01 goes out as FF FF 01. The
        // same escaping applies inside ComPortCommand values.
        if (byte == kIac) out.push_back(kIac);
    }
}

std::vector<std::uint8_t> TelnetCodec::ComPortCommand(std::uint8_t command, std::span<const std::uint8_t> value) {
    std::vector<std::uint8_t> out{kIac, kSb, kComPort, command};
    EncodeData(value, out);
    out.insert(out.end(), {kIac, kSe});
    return out;
}

std::vector<std::uint8_t> TelnetCodec::SetBaudRate(std::uint32_t baud) {
    // Big-endian in four bytes: 9600 is 0x00002580, so the frame is FF FA 2C 01 00 00 25 80 FF F0.
    const std::uint8_t value[] = {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                                  static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
    return ComPortCommand(kSetBaudRate, value);
}

TelnetCodec::Agreement TelnetCodec::ComPortAgreement() const { return comPort_; }

std::optional<std::vector<std::uint8_t>> TelnetCodec::Answer(std::uint8_t command) const { return answers_[command]; }

// Resetting lets a caller tell the reply to its next command from an older one.
void TelnetCodec::ForgetAnswer(std::uint8_t command) { answers_[command].reset(); }

}  // namespace korvane
