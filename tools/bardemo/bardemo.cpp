// qor-bardemo: a window with a menu bar, three toolbars, a floating toolbar and a choice of
// skins, for trying the menus and toolbars by hand.
#include "toolbars/BarItem_popup.h"
#include "toolbars/BarSkinUnit.h"
#include "toolbars/BarToolbar.h"

#include "platform/visual/forms.h"

#include <QApplication>

#include <cstdio>
#include <string>

namespace {

// Builds a complete window in the constructor and then only reacts to clicks. The skin and the
// image list come first because bar() hands both to every toolbar, and the docks come next because
// most bars are placed in one. Menus and buttons are made by sub() and item(), with the form as
// owner. Clicks return through three handlers: itemClick prints the caption, exitClick closes the
// form, and skinClick changes the one skin the bars share.
class TDemoForm : public TForm {
public:
    explicit TDemoForm(TComponent* Owner) : TForm(Owner)
    {
        SetCaption("Toolbars and menus");
        SetBounds(100, 100, 640, 420);
        skin = new TBarSkin(this);
        skin->SetSkinType(tbsOfficeXP);
        images = new TImageList(this);
        const TColor colors[] = {clRed, clGreen, clBlue, clTeal, clPurple, clOlive, clNavy, clMaroon};
        // Each colour becomes a 16x16 disc on fuchsia, which AddMasked takes as the transparent
        // colour. The images are added in array order, so red is image 0 and maroon image 7; the
        // indices passed to item() below rely on this.
        for (TColor c : colors) {
            TBitmap bmp;
            bmp.SetSize(16, 16);
            bmp.GetCanvas()->GetBrush()->SetColor(clFuchsia);
            bmp.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
            bmp.GetCanvas()->GetBrush()->SetColor(c);
            bmp.GetCanvas()->Ellipse(2, 2, 14, 14);
            images->AddMasked(&bmp, clFuchsia);
        }
        // Only the top and left docks are kept in fields, since no bar is placed in the other two
        // here.
        top = dock(dpTop);
        dock(dpBottom);
        left = dock(dpLeft);
        dock(dpRight);

        menuBar = bar("MenuBar", top, 0);
        menuBar->SetMenuBar(true);
        TBarCustomItem* file = sub(menuBar->Items(), "&File");
        item(file, "&New", ShortCut('N', ssCtrl), 0);
        item(file, "&Open...", ShortCut('O', ssCtrl), 1);
        item(file, "&Save", ShortCut('S', ssCtrl), 2);
        file->Add(new TBarSeparatorItem(this));
        TBarCustomItem* recent = sub(file, "&Recent files");
        for (int i = 1; i <= 4; ++i) item(recent, "document" + std::to_string(i) + ".html", 0, -1);
        file->Add(new TBarSeparatorItem(this));
        // Replaces the itemClick handler that item() has just installed.
        item(file, "E&xit", 0, -1)->OnClick = TNotifyEvent(this, &TDemoForm::exitClick);
        TBarCustomItem* edit = sub(menuBar->Items(), "&Edit");
        item(edit, "&Undo", ShortCut('Z', ssCtrl), 3);
        item(edit, "Cu&t", ShortCut('X', ssCtrl), 4);
        item(edit, "&Copy", ShortCut('C', ssCtrl), 5);
        item(edit, "&Paste", ShortCut('V', ssCtrl), 6);
        TBarCustomItem* view = sub(menuBar->Items(), "&Skin");
        // The order must match the types array in skinClick, because an entry's index is stored as
        // its tag and looked up there. Entry 1 starts checked to agree with the tbsOfficeXP set at
        // the top of the constructor.
        const char* names[] = {"&Classic", "&Office", "&Windows XP", "&Native"};
        for (int i = 0; i < 4; ++i) {
            TBarCustomItem* s = item(view, names[i], 0, -1);
            s->SetGroupIndex(1);
            s->SetTag(i);
            s->SetChecked(i == 1);
            s->OnClick = TNotifyEvent(this, &TDemoForm::skinClick);
        }

        TBarToolbar* standard = bar("Standard", top, 1);
        for (int i = 0; i < 8; ++i) {
            item(standard->Items(), "Button " + std::to_string(i + 1), 0, i);
            // Separators follow the third and the sixth button, giving groups of three, three and
            // two.
            if (i == 2 || i == 5) standard->Items()->Add(new TBarSeparatorItem(this));
        }
        TBarToolbar* text = bar("Text", top, 1);
        for (const char* c : {"&Bold", "&Italic", "&Underline"})
            item(text->Items(), c, 0, -1)->SetAutoCheck(true);
        TBarToolbar* side = bar("Side", left, 0);
        // Takes the images from the end of the list: tool 1 gets image 7 and tool 5 gets image 3.
        for (int i = 0; i < 5; ++i) item(side->Items(), "Tool " + std::to_string(i + 1), 0, 7 - i);
        TBarToolbar* floating = bar("Floating", nullptr, 0);
        floating->SetCaption("Floating");
        for (int i = 0; i < 6; ++i) item(floating->Items(), "F" + std::to_string(i + 1), 0, i);
        // bar() sets no parent when its dock is null, so this bar gets one here. The position is
        // set before the bar is switched to floating.
        floating->SetParent(top);
        floating->SetFloatingPosition(Point(760, 160));
        floating->SetFloating(true);
    }

private:
    TBarDock* dock(TBarDockPosition p)
    {
        auto* d = new TBarDock(this);
        d->SetPosition(p);
        d->SetParent(this);
        return d;
    }
    // Needs skin and images to be set already. The name doubles as the caption until the caller
    // changes it, and a null dock leaves the bar without a parent. Each bar is also recorded in
    // bars so that skinClick reaches it.
    TBarToolbar* bar(const char* name, TBarDock* d, int row)
    {
        auto* t = new TBarToolbar(this);
        t->SetName(name);
        t->SetCaption(name);
        t->SetImages(images);
        t->SetSkin(skin);
        t->SetDockRow(row);
        if (d) t->SetParent(d);
        bars.push_back(t);
        return t;
    }
    TBarCustomItem* sub(TBarCustomItem* parent, const std::string& caption)
    {
        auto* s = new TBarSubmenuItem(this);
        s->SetCaption(caption);
        parent->Add(s);
        return s;
    }
    // Callers pass 0 for no shortcut and -1 for no image. Every item starts with itemClick as its
    // handler; the item is returned so that the caller can replace the handler or set more
    // properties.
    TBarCustomItem* item(TBarCustomItem* parent, const std::string& caption, TShortCut sc, int image)
    {
        auto* i = new TBarItem(this);
        i->SetCaption(caption);
        i->SetShortCut(sc);
        i->SetImageIndex(image);
        i->OnClick = TNotifyEvent(this, &TDemoForm::itemClick);
        parent->Add(i);
        return i;
    }
    void itemClick(TObject* Sender)
    {
        std::fprintf(stderr, "clicked %s\n", static_cast<TBarCustomItem*>(Sender)->GetCaption().c_str());
    }
    void exitClick(TObject*) { Close(); }
    // Maps the clicked entry's tag to a skin type: tag 2, "Windows XP", selects tbsWindowsXP. The
    // mask keeps the index within the four types. The type is changed before the skin is handed to
    // the bars again.
    void skinClick(TObject* Sender)
    {
        const TBarSkins types[] = {tbsDisabled, tbsOfficeXP, tbsWindowsXP, tbsNativeXP};
        auto* i = static_cast<TBarCustomItem*>(Sender);
        i->SetChecked(true);
        skin->SetSkinType(types[i->GetTag() & 3]);
        for (TBarToolbar* t : bars) t->SetSkin(skin);
    }

    TBarSkin* skin;
    TImageList* images;
    TBarDock *top, *left;
    TBarToolbar* menuBar;
    // Not the owner of the bars: they are created with the form as owner, and this list is only
    // for walking them.
    std::vector<TBarToolbar*> bars;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto* form = new TDemoForm(nullptr);
    Application->SetMainForm(form);
    form->Show();
    int rc = app.exec();
    // The form has no owner, so it is deleted here, while the QApplication its widgets depend on
    // still exists.
    delete form;
    return rc;
}
