// Small persistent objects the editor view publishes as sub-properties (line separator, line
// highlight, special symbols, gutter background), the gutter's image items and the store of
// view positions per buffer.
#pragma once

#include "components/base/vovadeviru_lists.h"
#include "components/base/vovadeviru_nameditems.h"
#include "components/base/zccontrols_background.h"
#include "components/base/zcsystem_nameditems.h"
#include "platform/visual/graphics.h"

#include <cstdint>
#include <string>

class TCustomZOVedu;
class TCustomMemoSource;

enum TSeparatorOption : uint32_t { moDrawLineSeparator, moWrappedLineSeparator };
using TSeparatorOptions = uint32_t;
constexpr TSeparatorOptions SeparatorOptionBit(TSeparatorOption o) { return TSeparatorOptions(1) << o; }
extern const TTypeInfo TypeInfoTSeparatorOptions;

enum TShapeHighlightType { shDoubleLine, shSingleLine };
extern const TTypeInfo TypeInfoTShapeHighlightType;

// Lines drawn between buffer lines (and, optionally, between the pieces of wrapped lines).
class TLineSeparator : public TPersistent {
    QOR_CLASS(TLineSeparator)
public:
    explicit TLineSeparator(TCustomZOVedu* Memo = nullptr);
    ~TLineSeparator() override;
    void Assign(TPersistent* Source) override;
    TPen* GetPen() const { return pen_; }
    // Pens wider than 2 pixels are drawn 2 pixels wide.
    void SetPen(TPen* Value);
    TSeparatorOptions GetOptions() const { return options_; }
    void SetOptions(TSeparatorOptions Value);
    bool HasOption(TSeparatorOption O) const { return (options_ & SeparatorOptionBit(O)) != 0; }
    void Update();

private:
    void PenChanged(TObject* Sender);
    TCustomZOVedu* memo_;
    TPen* pen_;
    TSeparatorOptions options_ = 0;
};

// The frame or underline drawn around the caret's line.
class TLineHighlight : public TPersistent {
    QOR_CLASS(TLineHighlight)
public:
    explicit TLineHighlight(TCustomZOVedu* Memo = nullptr);
    ~TLineHighlight() override;
    void Assign(TPersistent* Source) override;
    TPen* GetPen() const { return pen_; }
    void SetPen(TPen* Value) { pen_->Assign(Value); }
    TBrush* GetBrush() const { return brush_; }
    void SetBrush(TBrush* Value) { brush_->Assign(Value); }
    bool GetVisible() const { return visible_; }
    void SetVisible(bool Value);
    TShapeHighlightType GetShape() const { return shape_; }
    void SetShape(TShapeHighlightType Value);
    void Update();

private:
    void PenChanged(TObject* Sender);
    void BrushChanged(TObject* Sender);
    TCustomZOVedu* memo_;
    TPen* pen_;
    TBrush* brush_;
    bool visible_ = false;
    TShapeHighlightType shape_ = shDoubleLine;
};

// The marks shown for line ends, the end of the text, spaces and tabs. A zero character means
// the character is shown as it is.
class TSpecialSymbols : public TPersistent {
    QOR_CLASS(TSpecialSymbols)
public:
    explicit TSpecialSymbols(TCustomZOVedu* Memo = nullptr);
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    const std::string& GetEOLString() const { return eol_; }
    void SetEOLString(const std::string& Value);
    const std::string& GetEOFString() const { return eof_; }
    void SetEOFString(const std::string& Value);
    char32_t GetSpaceChar() const { return space_; }
    void SetSpaceChar(char32_t Value);
    char32_t GetTabChar() const { return tab_; }
    void SetTabChar(char32_t Value);
    void Update();

private:
    TCustomZOVedu* memo_;
    std::string eol_ = "\xC2\xB6";  // U+00B6
    std::string eof_ = "_";
    char32_t space_ = 0;
    char32_t tab_ = 0;
};

// The gutter's background picture or gradient, with the gutter's edge lines drawn over it.
class TGutterBackground : public TControlBackground {
    QOR_CLASS(TGutterBackground)
public:
    explicit TGutterBackground(TCustomZOVedu* Memo);
    TRect GetPaintRect() override;
    TBrush* GetPaintBrush() override;
    void PaintBackground() override;

private:
    TCustomZOVedu* memo_;
};

// One image of the gutter: drawn on every line whose image bit of the item's index is set,
// optionally standing for a bookmark number.
class TGutterImage : public TZcNamedItem {
    QOR_CLASS(TGutterImage)
public:
    explicit TGutterImage(TCollection* Collection);
    ~TGutterImage() override;
    const std::string& GetName() const { return Name; }
    void SetName(const std::string& Value) { Name = Value; }
    TBitmap* GetGlyph() const { return glyph_; }
    void SetGlyph(TBitmap* Value);
    int32_t GetBookmarkIndex() const { return bookmarkIndex_; }
    void SetBookMarkIndex(int32_t Value);
    bool IsBoomarkIndexStored() const { return bookmarkIndex_ != -1; }
    void OnChange(TObject* Sender) override;
    // Keeps the image data but gives up what the window system holds for it.
    void FreeResources();
    TNotifyEvent OnClick;

private:
    TBitmap* glyph_;
    int32_t bookmarkIndex_ = -1;
};

// The gutter's images, "BreakPoint" and "Bookmark0".."Bookmark9" by default.
class TZcGutterImages : public TZcNamedItems {
    QOR_CLASS(TZcGutterImages)
public:
    explicit TZcGutterImages(TComponent* AOwner);
    TGutterImage* GetItem(int Index) const { return static_cast<TGutterImage*>(Items(Index)); }
    // The image standing for bookmark Number (0..9), null when none.
    TGutterImage* ImageForBookmark(int32_t Number) const;
    // Fills the list with the default images (drawn here, not loaded).
    void SetDefaultImages();
};

// Where a view stood in one buffer.
struct TStoredPosition {
    const TCustomMemoSource* Source = nullptr;
    int32_t WinLine = 0;
    int32_t WinChar = 0;
    int32_t CaretChar = 0;
    int32_t CaretLine = 0;
};

class TPositionList : public TSortedList {
    QOR_CLASS(TPositionList)
public:
    TPositionList();
    int Compare(void* A, void* B) override;
    int CompareWithKey(void* Item, void* Key) override;
    TStoredPosition* Item(int Index) const { return static_cast<TStoredPosition*>(Get(Index)); }
};

// Per buffer, the first visible line and column and the caret, so that a view switched between
// buffers brings each back as it was left.
class TMemoPostionStore {
public:
    TMemoPostionStore() = default;
    ~TMemoPostionStore();
    TMemoPostionStore(const TMemoPostionStore&) = delete;
    TMemoPostionStore& operator=(const TMemoPostionStore&) = delete;
    void SavePosition(TCustomZOVedu* Memo);
    void RestorePosition(TCustomZOVedu* Memo);
    // A buffer that goes away takes its entry with it, so that a later buffer at the same
    // address does not inherit its place.
    void Forget(const TCustomMemoSource* Source);
    int Count() const { return list_.Count(); }

private:
    TStoredPosition* find(const TCustomMemoSource* Source);
    TPositionList list_;
};
