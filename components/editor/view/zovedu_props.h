// The gutter background the editor view publishes as a sub-property, the gutter's image items
// and the store of view positions per buffer. The line separator, line highlight and special
// symbols need no window and live in zovedu_lineprops.h.
#pragma once

#include "components/base/visual/zccontrols_background.h"
#include "components/base/vovadeviru_lists.h"
#include "components/base/vovadeviru_nameditems.h"
#include "components/base/zcsystem_nameditems.h"
#include "components/editor/buffer/zovedu_lineprops.h"
#include "platform/visual/graphics.h"

#include <cstdint>
#include <string>

class TCustomZOVedu;
class TCustomMemoSource;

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
    // A rename is a change of the collection (the view then stores its images).
    void SetName(const std::string& Value)
    {
        if (Value == Name) return;
        Name = Value;
        OnChange(this);
    }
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
    // False when the view's buffer has no stored place.
    bool RestorePosition(TCustomZOVedu* Memo);
    // A buffer that goes away takes its entry with it, so that a later buffer at the same
    // address does not inherit its place. Source may be a component already being destroyed.
    void Forget(const TComponent* Source);
    int Count() const { return list_.Count(); }

private:
    TStoredPosition* find(const TCustomMemoSource* Source);
    TPositionList list_;
};
