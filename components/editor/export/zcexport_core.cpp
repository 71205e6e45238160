// The exporter base: writing pieces that are already in the target format.
#include "components/editor/export/zcexport.h"

#include "platform/classes/streams.h"

void TZcExporter::WriteString(const std::string& S)
{
    if (S.empty()) return;
    Stream->WriteBuffer(S.data(), int64_t(S.size()));
}
