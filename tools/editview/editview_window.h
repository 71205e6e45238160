// The window of qor-editview: one editor view on one file, coloured by the file's kind, that
// saves the file back with Ctrl+S. The program and its test build the same window.
#pragma once

#include "components/editor/view/zovedu.h"

#include <memory>
#include <string>

class TEditView : public TZOVedu {
public:
    explicit TEditView(TComponent* AOwner);
    ~TEditView() override;
    std::string FileName;
    // The colouring parser for the file's kind (none for a kind without one).
    void SetParserFor(const std::string& File);
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

private:
    std::unique_ptr<TSimpleParser> parser_;
};

struct TEditViewOptions {
    bool Wrap = false;
    std::string Scheme = "Default";
};

// A shown, focused window on File; throws what loading the file throws.
std::unique_ptr<TEditView> OpenEditView(const std::string& File, const TEditViewOptions& Options);
