// Generic handling of published properties and object persistence.
//
// Copying all or named properties from one object to another by name, reading and writing a
// property as a variant, walking the properties with a callback, class-name tests, and the
// streaming of any persistent object (not only components) in the class library's component
// stream format, binary or text. An object that is not a component is streamed as the
// property "P" of a TPersHolder; the holder, DefaultOpenMode and the Read/WriteObj...
// functions come from the class library's filer (included here).
//
// Property kinds handled by the copy and variant functions:
//   ordinal: integer, character, enumeration, set, class (an object is copied as a reference);
//   float; string; variant. Methods and 64-bit integers are left alone.
#pragma once

#include "platform/classes/filer.h"
#include "platform/classes/lists.h"
#include "platform/classes/persistent.h"
#include "platform/classes/typinfo.h"
#include "platform/classes/variant.h"

#include <cstdint>
#include <string>
#include <string_view>

// Called for each property by IterateProps / ForEachProp.
using TPropCallBack = TEvent<void(TPersistent* Instance, PPropInfo PropInfo, intptr_t UserData)>;

// True when A and B are both assigned and are different objects.
bool AreObjNotEqualNotNil(const TObject* A, const TObject* B);

// Copies every published property of Source's class, in declaration order, onto the property
// of the same name of Dest (when the objects are distinct and both given). Names listed in
// Exclude (compared without regard to case; Exclude may be null) are skipped.
void AssignAllPropsExclude(TObject* Source, TObject* Dest, TStringList* Exclude);
void AssignAllProps(TObject* Source, TObject* Dest);
// Copies one property by name; a name missing in either class copies nothing.
void AssignProp(TObject* Source, TObject* Dest, std::string_view PropName);
// Copies by the source property's kind: ordinal, float, string or variant value, or the object
// reference of a class property. Nothing is copied when either information is null, when the
// destination cannot be written, or when its kind cannot take that value (a string property
// does not take an ordinal, an object property only an object of its declared class).
void AssignPropInfo(TObject* Source, TObject* Dest, PPropInfo SourceInfo, PPropInfo DestInfo);

// The property's type information; null for a null PropInfo.
const TTypeInfo* GetPTypeInfo(PPropInfo PropInfo);
// 1 for signed and unsigned bytes, 2 for words, 4 otherwise.
int GetOrdSize(TOrdType OrdType);
// single 4, double 8, extended 10, comp 8, currency 8.
int GetFloatSize(TFloatType FloatType);
// Bytes the property's value takes: ordinal kinds their type's size (an object reference a
// pointer's), floats by their type, strings the length of the current value, variants 16;
// 0 for a null PropInfo and for other kinds.
int GetPropValueSize(TObject* Instance, PPropInfo PropInfo);
// The 32-bit words that hold N bytes.
int GetDWordSize(int N);

// The value as a variant: ordinals as an integer variant (an object reference as a 64-bit
// integer), floats as a double, strings as a string, variants as they are. A null PropInfo
// gives Empty; other kinds leave V unchanged.
void GetPropValueByPropInfo(TObject* Instance, PPropInfo PropInfo, Variant& V);
// Sets from a variant: an ordinal from a string through StrToInt (EConvertError on bad text),
// otherwise through CorrectBool and the integer value; floats and strings converted; variants
// stored. A null PropInfo, a property that cannot be written, an object property (a reference
// cannot be made from a number) and other kinds are left alone.
void SetPropValueByPropInfo(TObject* Instance, PPropInfo PropInfo, const Variant& V);
// R := V, except that a Boolean True becomes the integer 1 (not -1).
void CorrectBool(const Variant& V, Variant& R);

// The ordinal value of a published property (for a class property the object reference); 0
// for a null Instance, an unknown name or a property that is not ordinal.
intptr_t GetClassProperty(TObject* Instance, std::string_view PropName);

// Calls CallBack for every published property of Instance's class of a kind in Kinds (bits
// 1 << kind), in declaration order; with OnlyStored, properties whose stored test says no are
// skipped. Nothing happens without a callback or an instance.
void IterateProps(TPersistent* Instance, TTypeKinds Kinds, bool OnlyStored, intptr_t UserData,
                  const TPropCallBack& CallBack);
void ForEachProp(TPersistent* Instance, const TPropCallBack& CallBack, bool OnlyStored, intptr_t UserData);

// Whether the class of Obj or an ancestor is named ClassName (without regard to case); false
// for null.
bool InheritsFromClassName(const TObject* Obj, std::string_view ClassName);
// The object's class.
TClass GetVMT(const TObject* Obj);
// The owner a persistent object reports; null for any other object and for null.
TPersistent* GetOwner(TObject* Obj);
