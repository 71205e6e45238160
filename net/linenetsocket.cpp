// The socket in line mode (TCustomLineNetSocket) and the socket that waits while pumping messages
// (TCustomSyncNetSocket).
#include "net/netsocket.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstring>

// ---- line mode ------------------------------------------------------------------------------

TCustomLineNetSocket::TCustomLineNetSocket(TComponent* AOwner) : TCustomSocksNetSocket(AOwner) {}

// Only ever grows the buffer. A resize can move it, so a pointer taken from rcvdPtr_.data()
// earlier must be taken again afterwards.
void TCustomLineNetSocket::ensureRoom(size_t n)
{
    if (rcvdPtr_.size() < n) rcvdPtr_.resize(n);
}

// Drops up to n bytes from the front and moves the rest down: with 10 bytes held and n = 4, bytes
// 4 to 9 move to 0 to 5 and rcvdCnt_ becomes 6. The ranges overlap, hence memmove. lineLength_ is
// left alone, so callers must adjust it themselves.
void TCustomLineNetSocket::removeFront(int32_t n)
{
    n = std::min(n, rcvdCnt_);
    if (n <= 0) return;
    std::memmove(rcvdPtr_.data(), rcvdPtr_.data() + n, size_t(rcvdCnt_ - n));
    rcvdCnt_ -= n;
    if (rcvdPtr_.size() > size_t(rcvdCnt_)) rcvdPtr_[size_t(rcvdCnt_)] = 0;
}

// Bytes already collected would otherwise wait for the next arrival from the peer. The posted
// message lets WndProc hand them out under the new mode later, not inside this call.
void TCustomLineNetSocket::SetLineMode(bool Value)
{
    if (Value == lineMode_) return;
    lineMode_ = Value;
    if (rcvdCnt_ > 0 || lineLength_ > 0) PostMessage(hWnd_, WM_TRIGGER_DATA_AVAILABLE, 0, 0);
}

void TCustomLineNetSocket::WndProc(TMessage& MsgRec)
{
    if (MsgRec.Msg != WM_TRIGGER_DATA_AVAILABLE) {
        TCustomSocksNetSocket::WndProc(MsgRec);
        return;
    }
    try {
        // Bytes collected under one mode are delivered under the other; a pass that takes
        // nothing ends the round.
        while (rcvdCnt_ > 0) {
            // A pass has to shrink rcvdCnt_ to earn another one. A partial line without its line
            // end leaves the count unchanged and so stops the loop.
            int32_t before = rcvdCnt_;
            if (lineMode_ && !LineEnd.empty())
                deliverLines(0);
            else
                TCustomSocksNetSocket::TriggerDataAvailable(0);
            if (rcvdCnt_ == before) break;
        }
    } catch (Exception& e) {
        // An exception from a data handler is reported here and does not leave the message
        // procedure.
        HandleBackGroundException(e);
    }
}

// In line mode only the line being handed out counts, so the result is 0 between lines even when
// part of the next one is buffered. Otherwise buffered bytes are added to the socket's own count,
// and a negative count counts as 0 as long as something is buffered.
int32_t TCustomLineNetSocket::GetRcvdCount()
{
    if (lineMode_) return lineLength_;
    int32_t n = TCustomSocksNetSocket::GetRcvdCount();
    return rcvdCnt_ > 0 ? rcvdCnt_ + std::max(n, 0) : n;
}

void TCustomLineNetSocket::TriggerLineLimitExceeded(int32_t Cnt, bool& ClearData)
{
    OnLineLimitExceeded(this, Cnt, ClearData);
}

bool TCustomLineNetSocket::TriggerDataAvailable(uint16_t Error)
{
    // Until the proxy exchange has reached its data state, bytes must bypass the line buffer,
    // since they are not part of the caller's lines.
    if (!lineMode_ || LineEnd.empty() || SocksState() != socksData)
        return TCustomSocksNetSocket::TriggerDataAvailable(Error);
    int32_t count = TCustomSocksNetSocket::GetRcvdCount();
    if (count < 0) return true;
    // With no count reported, a read of up to 255 bytes is still tried; a result of 0 or less ends
    // the call below.
    if (count == 0) count = 255;
    // The extra byte holds the zero written after the received data.
    ensureRoom(size_t(rcvdCnt_) + size_t(count) + 1);
    int32_t n = Receive(rcvdPtr_.data() + rcvdCnt_, count);
    if (n <= 0) return true;
    rcvdPtr_[size_t(rcvdCnt_ + n)] = 0;
    // Must run before rcvdCnt_ is advanced: EditLine takes rcvdCnt_ as the start of the new bytes
    // and may change both it and n. It also does its own echo, so the plain echo is the
    // alternative branch.
    if (LineEdit) {
        EditLine(n);
    } else if (LineEcho) {
        Send(rcvdPtr_.data() + rcvdCnt_, n);
    }
    // Steps back by the length of the line end, so that one split between two reads is found. With
    // CR LF and 10 bytes held, the last being CR, the search starts at 8 and matches at 9 once LF
    // has arrived.
    int32_t searchFrom = std::max<int32_t>(0, rcvdCnt_ - int32_t(LineEnd.size()));
    rcvdCnt_ += n;
    deliverLines(searchFrom);
    return true;
}

// Hands out each complete line from the front of the buffer, then searches the rest again. For
// "ab\r\ncd" with CR LF, found is 2 and lineLength_ is 4; once the line is taken, "cd" stays with
// rcvdCnt_ = 2. lineMode_ is tested on every round because a handler may switch it off.
void TCustomLineNetSocket::deliverLines(int32_t searchFrom)
{
    const int32_t endLen = int32_t(LineEnd.size());
    while (lineMode_ && endLen > 0) {
        int32_t found = -1;
        for (int32_t i = searchFrom; i + endLen <= rcvdCnt_; ++i) {
            if (rcvdPtr_[size_t(i)] == (unsigned char)LineEnd[0] &&
                std::memcmp(rcvdPtr_.data() + i, LineEnd.data(), size_t(endLen)) == 0) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            // Tested only when no line end was found, so a complete line is delivered even if it
            // is longer than LineLimit.
            if (LineLimit > 0 && rcvdCnt_ > LineLimit) {
                // Clearing is the default; a handler keeps the bytes by setting the flag to false.
                // While the handler runs the flag is true, which also stops TriggerSessionClosed
                // from delivering the overlong rest as a line.
                lineClearData_ = true;
                TriggerLineLimitExceeded(rcvdCnt_, lineClearData_);
                if (lineClearData_) {
                    lineLength_ = 0;
                    rcvdCnt_ = 0;
                    lineClearData_ = false;
                }
            }
            return;
        }
        // The line end counts as part of the line, so readers receive it too.
        lineLength_ = found + endLen;
        lineReceivedFlag_ = true;
        // A handler may take the line in pieces: each read through DoRecv lowers lineLength_, and
        // the handler is called again until it reaches 0.
        while (lineMode_ && lineLength_ > 0) {
            int32_t before = lineLength_;
            if (!TCustomSocksNetSocket::TriggerDataAvailable(0) || lineLength_ == before) {
                // Nobody takes the line (no handler, or a handler that reads nothing): it is
                // dropped, as the loop could not otherwise end.
                removeFront(lineLength_);
                lineLength_ = 0;
            }
        }
        if (rcvdPtr_.size() > size_t(rcvdCnt_)) rcvdPtr_[size_t(rcvdCnt_)] = 0;
        // The rest has moved to the front, so the earlier search position no longer applies.
        searchFrom = 0;
    }
}

// Serves the current line first, then, with line mode off, buffered bytes, and only then the
// socket. In line mode with no line pending it goes straight to the socket, even if a partial line
// is buffered.
int32_t TCustomLineNetSocket::DoRecv(void* Buffer, int32_t BufferSize, int Flags)
{
    if (lineMode_ && lineLength_ > 0) {
        // A read never crosses the end of the line. A 10-byte line read into 4 bytes leaves
        // lineLength_ at 6 for the next read.
        int32_t n = std::min(BufferSize, lineLength_);
        if (n <= 0) return 0;
        std::memcpy(Buffer, rcvdPtr_.data(), size_t(n));
        // A peek copies the bytes but leaves both counts as they are.
        if ((Flags & MSG_PEEK) == 0) {
            removeFront(n);
            lineLength_ -= n;
        }
        return n;
    }
    // Bytes left from line mode arrived before anything still in the socket, so they must go out
    // first.
    if (!lineMode_ && rcvdCnt_ > 0) {
        int32_t n = std::min(BufferSize, rcvdCnt_);
        if (n <= 0) return 0;
        std::memcpy(Buffer, rcvdPtr_.data(), size_t(n));
        if ((Flags & MSG_PEEK) == 0) removeFront(n);
        return n;
    }
    return TCustomSocksNetSocket::DoRecv(Buffer, BufferSize, Flags);
}

void TCustomLineNetSocket::TriggerSessionClosed(uint16_t Error)
{
    // Ends a ReadLine that is still waiting, as no further line can arrive.
    lineReceivedFlag_ = true;
    if (!rcvdPtr_.empty()) {
        if (lineMode_ && rcvdCnt_ > 0 && !lineClearData_) {
            // What remains has no line end; it is delivered as a last, unterminated line before
            // the buffer is released.
            lineLength_ = rcvdCnt_;
            while (lineMode_ && lineLength_ > 0) {
                int32_t before = lineLength_;
                if (!TCustomSocksNetSocket::TriggerDataAvailable(0) || lineLength_ == before) break;
            }
        }
        rcvdPtr_.clear();
        rcvdPtr_.shrink_to_fit();
        rcvdCnt_ = 0;
        lineLength_ = 0;
    }
    TCustomSocksNetSocket::TriggerSessionClosed(Error);
}

// Applies backspace (8) and tab (9) to the Len new bytes behind rcvdCnt_. With "abc" held and
// backspace, backspace, "x" arriving, the buffer becomes "ax", rcvdCnt_ 1 and Len 1, so the
// caller's later addition gives 2.
void TCustomLineNetSocket::EditLine(int32_t& Len)
{
    const int32_t F = rcvdCnt_;
    bool edited = false;
    for (int32_t i = F; i < F + Len; ++i)
        if (rcvdPtr_[size_t(i)] == 8 || rcvdPtr_[size_t(i)] == 9) edited = true;
    // Starts from the bytes already held, so a backspace can also remove characters of earlier
    // reads.
    std::vector<unsigned char> out(rcvdPtr_.begin(), rcvdPtr_.begin() + F);
    // The shortest length reached; everything from there on counts as new for the caller's search.
    int32_t lowest = F;
    for (int32_t i = F; i < F + Len; ++i) {
        unsigned char c = rcvdPtr_[size_t(i)];
        if (c == 8) {
            // Back, blank, back: wipes the character on the peer's display. Nothing is sent when
            // there is nothing to remove.
            if (LineEcho && !out.empty()) Send("\b \b", 3);
            if (!out.empty()) {
                out.pop_back();
                lowest = std::min(lowest, int32_t(out.size()));
            }
        } else if (c == 9) {
            // Fills up to the next multiple of 8 counted from the buffer's start, with at least
            // one blank: length 5 goes to 8, and 8 goes to 16.
            do {
                if (LineEcho) Send(" ", 1);
                out.push_back(' ');
            } while (out.size() % 8 != 0);
        } else {
            if (LineEcho) Send(&c, 1);
            out.push_back(c);
        }
    }
    if (!edited) return;
    // Expanded tabs can make the result longer than the buffer.
    ensureRoom(out.size() + 1);
    std::memcpy(rcvdPtr_.data(), out.data(), out.size());
    rcvdPtr_[out.size()] = 0;
    rcvdCnt_ = lowest;
    Len = int32_t(out.size()) - lowest;
}

// ---- synchronous waits ----------------------------------------------------------------------

TCustomSyncNetSocket::TCustomSyncNetSocket(TComponent* AOwner) : TCustomLineNetSocket(AOwner) {}

// Returns 0 once DoneFlag is set, or 12001 on timeout or shutdown. DoneFlag is set by handlers
// that run while events are pumped here, and it is tested first, so a result that comes in just at
// the deadline still counts. A timeout_ of 0 waits without limit.
int32_t TCustomSyncNetSocket::WaitUntilReady(bool& DoneFlag)
{
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(timeout_);
    while (true) {
        if (DoneFlag) return 0;
        auto now = clock::now();
        if (timeout_ > 0 && now > end) return 12001;
        if (terminated_ || QCoreApplication::closingDown()) return 12001;
        int slice = 100;
        // The cap of 100 ms brings the loop back to the termination tests. The added 1 makes up
        // for the truncated fraction, so 0.4 ms left gives a slice of 1 and not 0.
        if (timeout_ > 0)
            slice = int(std::clamp<int64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count() + 1, 1, 100));
        NetWaitForEvents(slice);
    }
}

int32_t TCustomSyncNetSocket::Synchronize(void (TCustomSyncNetSocket::*Proc)(), bool& DoneFlag)
{
    // Cleared before Proc runs, since Proc itself may already complete the operation. A null Proc
    // means just waiting.
    DoneFlag = false;
    if (Proc) (this->*Proc)();
    return WaitUntilReady(DoneFlag);
}

// Stands in as data handler during ReadLine: sizes the caller's string to the current line, reads
// it in one go and cuts it to what was received. A failed read leaves the string empty.
void TCustomSyncNetSocket::InternalDataAvailable(TObject*, uint16_t)
{
    if (!linePointer_) return;
    std::string& text = *linePointer_;
    text.assign(size_t(std::max(lineLength_, 0)), '\0');
    int32_t n = text.empty() ? 0 : Receive(text.data(), int32_t(text.size()));
    text.resize(size_t(std::max(n, 0)));
}

void TCustomSyncNetSocket::ReadLine(int32_t Timeout, std::string& Buffer)
{
    Buffer.clear();
    if (state_ != wsConnected) {
        RaiseException("ReadLine failed: not connected");
        return;
    }
    // Positive values are seconds, negative ones milliseconds, and 0 means one minute: 5 gives
    // 5000, -1500 gives 1500.
    timeout_ = Timeout == 0 ? 60000 : Timeout < 0 ? -Timeout : Timeout * 1000;
    lineReceivedFlag_ = false;
    linePointer_ = &Buffer;
    TDataAvailable oldHandler = OnDataAvailable;
    bool oldMode = lineMode_;
    OnDataAvailable = TDataAvailable(this, &TCustomSyncNetSocket::InternalDataAvailable);
    lineMode_ = true;
    // Handler and mode are borrowed for this call only. linePointer_ refers to the caller's
    // string, so it must be cleared on every way out, exceptions included, or later data would be
    // written to a string that may be gone.
    auto restore = [&] {
        OnDataAvailable = oldHandler;
        lineMode_ = oldMode;
        linePointer_ = nullptr;
    };
    try {
        // On timeout the caller receives the unfinished line, and it is removed from the buffer so
        // that it does not turn up again in a later read.
        if (Synchronize(nullptr, lineReceivedFlag_) == 12001 && rcvdCnt_ > 0) {
            Buffer.assign(reinterpret_cast<const char*>(rcvdPtr_.data()), size_t(rcvdCnt_));
            rcvdCnt_ = 0;
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
