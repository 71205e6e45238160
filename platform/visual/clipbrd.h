// The clipboard: plain text and named formats held together in one piece of data, so that
// text and its rich-text form ("Rich Text Format") are offered at once.
#pragma once

#include <cstdint>
#include <string>

// Standard format ids; named formats get ids from RegisterClipboardFormat.
enum : uint32_t { CF_TEXT = 1, CF_UNICODETEXT = 13, CF_HDROP = 15 };
// An id for a named format (the same name gives the same id; "Rich Text Format" is text/rtf).
uint32_t RegisterClipboardFormat(const std::string& Name);

class TClipboard {
public:
    // Between Open and Close every Set adds to one piece of data, offered at Close.
    void Open();
    void Close();
    void Clear();
    std::string GetAsText() const;
    void SetAsText(const std::string& Value);
    bool HasFormat(uint32_t Format) const;
    // The bytes of a format (empty when the clipboard has none).
    std::string GetFormat(uint32_t Format) const;
    void SetFormat(uint32_t Format, const std::string& Data);
    // Text and rich text together.
    void SetTextAndRichText(const std::string& Text, const std::string& Rtf);
    // Whether the clipboard holds what this program put there last.
    bool IsOwner() const;

private:
    void commit();
    int openCount_ = 0;
    void* pending_ = nullptr;
};

TClipboard* Clipboard();
