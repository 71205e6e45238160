// The named collection kept in files and streams as the object image of a holder component.
#include "components/base/zcsystem_nameditems.h"

#include "components/base/vovadeviru_props.h"

QOR_IMPLEMENT_CLASS(TZcNamedItems, TCustomZcNamedItems, "Zcsystem") {}

void TZcNamedItems::LoadFromFile(const std::string& FileName) { ReadObjFromFile(this, FileName); }

void TZcNamedItems::LoadFromStream(TStream* Stream) { ReadObjFromStream(Stream, this); }

void TZcNamedItems::SaveToStream(TStream* Stream) { WriteObjToStream(Stream, this); }

void TZcNamedItems::SaveToFile(const std::string& FileName) { WriteObjToFile(this, FileName); }
