// The properties window of files and folders: name, type, place, size, times and permissions.
#pragma once

#include "platform/visual/forms.h"
#include "platform/visual/stdctrls_qt.h"

#include <string>
#include <vector>

class TSxPropertiesForm : public TForm {
    QOR_CLASS(TSxPropertiesForm)
public:
    explicit TSxPropertiesForm(TComponent* AOwner);
    void SetPaths(const std::vector<std::string>& Paths);
    // The value shown beside a caption ("Size:"); "" when there is no such line.
    std::string Value(const std::string& Caption) const;

    TButton* OKBtn;

private:
    void addLine(const std::string& Caption, const std::string& Value);
    std::vector<std::pair<TLabel*, TLabel*>> lines_;
};
