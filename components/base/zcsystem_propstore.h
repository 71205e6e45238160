// The stored data of the property store (TZcPropStore): chosen published properties of a
// component's owned components, and of the component itself, kept between runs.
//
// A property list holds one line per property: a component name, a full stop and a property
// name, or a property name alone for the owner itself. A group is a maximal run of
// consecutive lines naming the same component. The data, in the class library's binary value
// encoding:
//   for each group: True, then either the component's name, the group's property names as one
//                   text (lines joined by CR LF) and the component's partial property image
//                   (WritePropsToStream: a 32-bit little-endian count and the image), or, when
//                   the component was not found, the text "0" alone;
//   False.
//
// Reading takes, for each group of the current list, the first stored group of the same
// component not taken yet (stored groups of "0" are passed over), and applies a stored
// property only when it is named both in the stored group and in the current group. The whole value is read
// and checked before anything is applied, and a read that fails part way puts back the values it had changed,
// so a truncated, corrupt or hostile value changes nothing.
#pragma once

#include "platform/classes/filer.h"

#include <functional>
#include <string>
#include <vector>

// Finds a component by a name the owner's components do not hold (for example
// "Form2.Edit1"); null when there is none.
using TFindStoredComponent = std::function<TComponent*(const std::string& Name)>;
// Asked for each error while reading; true when it is handled (the failing value is skipped
// and reading goes on), false to stop.
using TStoredPropsError = std::function<bool(const std::string& Message)>;

struct TStoredPropGroup {
    std::string ComponentName;  // empty for the owner itself
    std::vector<std::string> PropNames;
};

// The groups of a property list (lines without text are left out).
std::vector<TStoredPropGroup> StoredPropGroups(TStrings* PropList);
// The component a group names: the owner for an empty name; otherwise among the owner's
// components, then GlobalFind(owner name + "." + name), then GlobalFind(name).
TComponent* FindStoredPropComponent(TComponent* Owner, const std::string& Name,
                                    const TFindStoredComponent& GlobalFind);

void WriteStoredProps(TStream* Stream, TComponent* Owner, TStrings* PropList,
                      const TFindStoredComponent& GlobalFind);
// Reads stored data from the stream's position. Data that is not well formed raises EReadError
// before anything changes; an error applying one value goes to OnError (null: not handled),
// and one that is not handled puts every changed value back and raises EReadError.
void ReadStoredProps(TStream* Stream, TComponent* Owner, TStrings* PropList,
                     const TFindStoredComponent& GlobalFind, const TStoredPropsError& OnError);

// A copy of a component image (from "TPF0") with the given class and name and only the
// top-level properties named in Names (compared without regard to case); the image's
// children are dropped. Kept (when given) receives the names found. EReadError when the image
// is not well formed to its end.
std::string FilterComponentImage(const std::string& Image, const std::vector<std::string>& Names,
                                 const std::string& ClassName, const std::string& Name,
                                 std::vector<std::string>* Kept = nullptr);
