// The view options that need no window: the option bits of the editor view, the small
// persistent objects every view and the global options own (line separator, line highlight,
// special symbols), and the program-wide set of view options (TMemoEnvOptions) with the list of
// objects that hear its changes.
//
// A line object may belong to a view; it reaches the view only through TLinePropsHost, so that
// the syntax schemes and other non-visual code can follow the global options without linking
// the window library. The global options' own objects have no view.
#pragma once

#include "components/base/zcsystem_options.h"
#include "components/editor/buffer/zovedu_textstyles.h"
#include "platform/visual/graphics.h"

#include <cstdint>
#include <string>
#include <vector>

enum TMemoOption : uint32_t {
    moDrawMargin,
    moDrawGutter,
    moThumbTracking,
    moDblClickLine,
    moColorSyntax,
    moLineNumbers,
    moOverwriteCaret,
    moLeftIndent,
    moDisableDrag,
    moSelectOnlyText,
    moLineNumbersOnGutter,
    moNotePadCursorStyle,
    moBreakWordAtMargin,
    moDrawSpecialSymbols,
    moDisableRightClickMove,
    moColoredLineStyle,
    moDisableInvertedSel,
    moHideInvisibleLines,
    moDrawLineBookmarks,
    moShowScrollHint,
    moUseReadOnlyColor,
    moExtendedSel,
    moCenterOnBookmark,
    moTripleClick,
    moLimitLineNumbers,
};
using TMemoOptions = uint32_t;
constexpr TMemoOptions MemoOptionBit(TMemoOption o) { return TMemoOptions(1) << o; }

extern const TTypeInfo TypeInfoTMemoOption;
extern const TTypeInfo TypeInfoTMemoOptions;

// Messages of the option handling: the global options changed (sent to every object of
// EnvOptObjectList), and the global options load or save their colour styles through the
// file choosers.
inline constexpr uint32_t cmLoadColorStyles = 2038;
inline constexpr uint32_t cmSaveColorStyles = 2039;
inline constexpr uint32_t cmUpdateOptions = 2079;

// What a line object asks of the view that owns it.
class TLinePropsHost {
public:
    virtual ~TLinePropsHost() = default;
    virtual bool PropsHostHasOption(TMemoOption O) = 0;
    virtual void PropsHostInvalidate() = 0;
    // Repaints the line the caret is on.
    virtual void PropsHostInvalidateCaretLine() = 0;
};

enum TSeparatorOption : uint32_t { moDrawLineSeparator, moWrappedLineSeparator };
using TSeparatorOptions = uint32_t;
constexpr TSeparatorOptions SeparatorOptionBit(TSeparatorOption o) { return TSeparatorOptions(1) << o; }
extern const TTypeInfo TypeInfoTSeparatorOptions;

enum TShapeHighlightType { shDoubleLine, shSingleLine };
extern const TTypeInfo TypeInfoTShapeHighlightType;

// Lines drawn between buffer lines (and, optionally, between the pieces of wrapped lines).
// OnChange fires after every change of the options or the pen (the owner of the global set
// tells the views through it).
class TLineSeparator : public TPersistent {
    QOR_CLASS(TLineSeparator)
public:
    explicit TLineSeparator(TLinePropsHost* Memo = nullptr);
    ~TLineSeparator() override;
    void Assign(TPersistent* Source) override;
    TPen* GetPen() const { return pen_; }
    // Pens wider than 2 pixels are drawn 2 pixels wide.
    void SetPen(TPen* Value);
    TSeparatorOptions GetOptions() const { return options_; }
    void SetOptions(TSeparatorOptions Value);
    bool HasOption(TSeparatorOption O) const { return (options_ & SeparatorOptionBit(O)) != 0; }
    void Update();
    TNotifyEvent OnChange;

private:
    void PenChanged(TObject* Sender);
    TLinePropsHost* memo_;
    TPen* pen_;
    TSeparatorOptions options_ = 0;
};

// The frame or underline drawn around the caret's line. OnChange as for TLineSeparator.
class TLineHighlight : public TPersistent {
    QOR_CLASS(TLineHighlight)
public:
    explicit TLineHighlight(TLinePropsHost* Memo = nullptr);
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
    TNotifyEvent OnChange;

private:
    void PenChanged(TObject* Sender);
    void BrushChanged(TObject* Sender);
    TLinePropsHost* memo_;
    TPen* pen_;
    TBrush* brush_;
    bool visible_ = false;
    TShapeHighlightType shape_ = shDoubleLine;
};

// The marks shown for line ends, the end of the text, spaces and tabs. A zero character means
// the character is shown as it is. OnChange as for TLineSeparator.
class TSpecialSymbols : public TPersistent {
    QOR_CLASS(TSpecialSymbols)
public:
    explicit TSpecialSymbols(TLinePropsHost* Memo = nullptr);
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
    TNotifyEvent OnChange;

private:
    TLinePropsHost* memo_;
    std::string eol_ = "\xC2\xB6";  // U+00B6
    std::string eof_ = "_";
    char32_t space_ = 0;
    char32_t tab_ = 0;
};

// ---- global editor options ---------------------------------------------------------------

// The program-wide set of view options, kept below "CodeEdit\" in the registry. Every change,
// through a setter or by editing one of the owned objects in place
// (GlobalMemoOptions()->GetGutterBrush()->SetColor(...)), sends cmUpdateOptions to every
// object of EnvOptObjectList; views with UseGlobalOptions then copy the options.
class TMemoEnvOptions : public TOptionExt {
    QOR_CLASS(TMemoEnvOptions)
public:
    TMemoEnvOptions();
    ~TMemoEnvOptions() override;
    // The margins a view takes, in columns: nearer than 2 a wrapped line would hold a character
    // or two; the far end keeps the margin's place in pixels a number the window system takes.
    static constexpr int32_t MarginPosMin = 2;
    static constexpr int32_t MarginPosMax = 32767;
    // The gutter widths a view takes, in pixels.
    static constexpr int32_t GutterWidthMin = 5;
    static constexpr int32_t GutterWidthMax = 32767;

    std::string GetKey() override { return "CodeEdit\\"; }
    void InitValues() override;
    // Every registered object hears cmUpdateOptions (unless updates are disabled).
    void Update() override;
    // A stored margin or gutter outside what a view takes leaves the default.
    bool TakesStoredNumber(TObject* Obj, const std::string& Name, int64_t Value) override;
    // cmLoadColorStyles and cmSaveColorStyles load and save the colour styles of TextStyles.
    void Dispatch(TMessage& Message) override;

    TMemoOptions GetOptions() const { return options_; }
    void SetOptions(TMemoOptions v);
    const std::string& GetKeyMapping() const { return keyMapping_; }
    void SetKeyMapping(const std::string& v);
    int32_t GetMarginPos() const { return marginPos_; }
    void SetMarginPos(int32_t v);
    int32_t GetGutterWidth() const { return gutterWidth_; }
    void SetGutterWidth(int32_t v);
    TColor GetColor() const { return color_; }
    void SetColor(TColor v);
    bool GetUseMonoFont() const { return useMonoFont_; }
    void SetUseMonoFont(bool v);
    TColor GetReadOnlyColor() const { return readOnlyColor_; }
    void SetReadOnlyColor(TColor v);
    // Stored with the options; the views do not read it.
    const std::string& GetColorSchema() const { return colorSchema_; }
    void SetColorSchema(const std::string& v) { colorSchema_ = v; }
    // Owned objects, without a view. A setter assigns into the owned object and tells the
    // views once; pens are capped at 2 pixels.
    TBrush* GetGutterBrush() const { return gutterBrush_; }
    void SetGutterBrush(TBrush* v);
    TPen* GetMarginPen() const { return marginPen_; }
    void SetMarginPen(TPen* v);
    TLineSeparator* GetLineSeparator() const { return lineSeparator_; }
    void SetLineSeparator(TLineSeparator* v);
    TLineHighlight* GetLineHighlight() const { return lineHighlight_; }
    void SetLineHighlight(TLineHighlight* v);
    TMemoFont* GetFont() const { return font_; }
    void SetFont(TMemoFont* v);
    TTextStyles* GetTextStyles() const { return textStyles_; }
    void SetTextStyles(TTextStyles* v);
    TSpecialSymbols* GetSpecialSymbols() const { return specialSymbols_; }
    void SetSpecialSymbols(TSpecialSymbols* v);

private:
    // The change handler of every owned object.
    void OnNeedUpdate(TObject* Sender);
    // Runs Assign with the owned objects' notifications held back, then tells the views once.
    template <class F>
    void assignThenUpdate(F&& Assign);
    void capPen(TPen* P);
    TMemoOptions options_ = 0;
    std::string keyMapping_ = "Default";
    int32_t marginPos_ = 80;
    int32_t gutterWidth_ = 32;
    TBrush* gutterBrush_ = nullptr;
    TPen* marginPen_ = nullptr;
    TLineSeparator* lineSeparator_ = nullptr;
    TLineHighlight* lineHighlight_ = nullptr;
    TMemoFont* font_ = nullptr;
    TTextStyles* textStyles_ = nullptr;
    TColor color_ = 0;
    bool useMonoFont_ = true;
    TColor readOnlyColor_ = 0;
    TSpecialSymbols* specialSymbols_ = nullptr;
    std::string colorSchema_;
    // Held while the defaults are set or a setter assigns: the owned objects' changes are
    // not passed on one by one.
    int held_ = 0;
};

// The process's global editor options (made and loaded on first use).
TMemoEnvOptions* GlobalMemoOptions();
// The objects that hear cmUpdateOptions, in the order they registered: every live view and
// every syntax parser.
std::vector<TObject*>& EnvOptObjectList();
// Registering an object already in the list does nothing.
void RegisterMemoEnvOptObject(TObject* Obj);
void UnRegisterMemoEnvOptObject(TObject* Obj);
