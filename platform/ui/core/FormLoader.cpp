/*
 * Builds a form from the text layouts of its class chain, in two phases. LoadFormLayouts walks
 * from the root class to the requested one, parses each class's layout and hands it to TPlanner,
 * which checks names, classes and values against the property table and stores them as steps. Once
 * the whole chain has been accepted, TPlanner::Apply creates the controls, replays the steps
 * through the table's setters and binds the controls to the form's fields. A bad layout therefore
 * throws ELayoutError before any control is added or any setter runs. Steps replay in chain order,
 * so a derived layout overrides its parent's values.
 */
#include "FormLoader.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TFormClass.h"
#include "TGraphics.h"
#include "TLayout.h"
#include "TMemo.h"

namespace {

// What a property's value must be written as.
enum class TPropertyType {
  // The type decides both which kind of layout value Convert accepts and which TArg field it
  // fills, so a row's Check and Apply must read the field that belongs to the row's type.
  Integer,
  String,
  Identifier,     // one of the row's names
  IdentifierSet,  // a list of distinct names of the row's, or'ed together
  StringList,
  Handler,  // the name of a handler the class chain publishes
};

// A name a layout may write and the number it stands for. LookUp compares names exactly, case
// included.
struct TName {
  std::string_view Name;
  std::uint32_t Value;
};

// A value converted for its property's setter.
struct TArg {
  // Convert fills the one field its row's type calls for; the rest keep their defaults, so a
  // setter that reads the wrong field gets 0 or an empty value rather than an error.
  int Integer = 0;            // Integer
  std::uint32_t Named = 0;    // Identifier: the name's value; IdentifierSet: theirs or'ed
  String Text;                // String
  std::vector<String> Lines;  // StringList
  TNotifyEvent Handler;       // Handler
};

// The client size, the font and each control's bounds come from several properties each. They
// are gathered over all the steps and applied once after them, so that the native window is
// resized, its font made and each control moved once, not once a property.
struct TPending {
  // Unset means that no step touched the size, and Apply then leaves the form's own size alone.
  // The same holds for Font.
  std::optional<std::pair<int, int>> ClientSize;
  std::optional<TFont> Font;
  std::vector<std::pair<TControl*, ui::Bounds>> Bounds;  // in the order first set

  // Starts from the form's current size, so a layout that sets one dimension keeps the other: on a
  // 320 x 240 form, ClientWidth = 500 alone ends as 500 x 240.
  std::pair<int, int>& ClientSizeOf(const TForm& AForm) {
    if (!ClientSize) ClientSize.emplace(AForm.ClientWidth(), AForm.ClientHeight());
    return *ClientSize;
  }
  // The first font step copies the form's font; later ones change that same copy, so attributes no
  // layout mentions keep their current values.
  TFont& FontOf(const TForm& AForm) {
    if (!Font) Font = AForm.Font();
    return *Font;
  }
  // The entry starts from the control's current bounds, so unset sides survive. The reference
  // points into a vector and is good only until the next call adds an entry; the setters write
  // through it at once and do not keep it.
  ui::Bounds& BoundsOf(TControl* AControl) {
    const auto found = std::find_if(Bounds.begin(), Bounds.end(),
                                    [AControl](const auto& A) { return A.first == AControl; });
    if (found != Bounds.end()) return found->second;
    return Bounds.emplace_back(AControl, AControl->Bounds()).second;
  }
  // Must run after the last step, when the gathered values are final. A control without a bounds
  // step has no entry and is not moved.
  void Apply(TForm& AForm) const {
    if (ClientSize) AForm.SetClientSize(ClientSize->first, ClientSize->second);
    if (Font) AForm.SetFont(*Font);
    for (const auto& [control, bounds] : Bounds) control->SetBounds(bounds);
  }
};

// What a setter may work on, made afresh for each step. Size, font and bounds go through Pending;
// the other setters act on Form or Control directly.
struct TTarget {
  TForm& Form;
  TControl* Control;  // nullptr for the form's own properties
  TPending& Pending;
  template <class T>
  T& As() const {
    // Unchecked cast. It holds because FindRow returns a class-specific row only for a control of
    // that class, and Apply creates the control with the class its layout was checked for. A
    // setter in a kForm or kAnyControl row must not use it to reach a specific class; for the
    // form, Control is null.
    return static_cast<T&>(*Control);
  }
};

using TCheck = const char* (*)(const TArg&);  // why the value is refused, or nullptr
using TApply = void (*)(const TTarget&, const TArg&);

constexpr std::string_view kForm = "TForm";           // the form itself, whatever its class
// FindRow does not match these rows for the form, so a property that both have, such as Left,
// needs a row of each kind.
constexpr std::string_view kAnyControl = "TControl";  // every control class

// One property of one class: how its value is written, checked and set. Supporting a new property
// means adding a row, and a setter if it is to have an effect.
struct TPropertyRow {
  std::string_view Class;
  std::string_view Property;
  TPropertyType Type;
  std::span<const TName> Names;  // for Identifier and IdentifierSet
  TCheck Check;                  // nullptr: every value of the kind will do
  TApply Apply;                  // nullptr: accepted, changes nothing
};

// Booleans are ordinary identifiers to the loader; their setters test the value against 0.
constexpr TName kBooleans[] = {{"false", 0}, {"true", 1}};
constexpr TName kColors[] = {{"clBtnFace", clBtnFace},
                             {"clWindow", clWindow},
                             {"clWindowText", clWindowText},
                             {"clBlack", clBlack},
                             {"clWhite", clWhite}};
constexpr TName kCharsets[] = {{"DEFAULT_CHARSET", kDefaultCharset}};
// NameSet finds a repeated name by overlapping bits, so each value in a table used for an
// IdentifierSet needs a bit of its own.
constexpr TName kFontStyles[] = {{"fsBold", fsBold},
                                 {"fsItalic", fsItalic},
                                 {"fsUnderline", fsUnderline},
                                 {"fsStrikeOut", fsStrikeOut}};
constexpr TName kScrollBars[] = {
    {"ssNone", static_cast<std::uint32_t>(ui::ScrollBars::None)},
    {"ssHorizontal", static_cast<std::uint32_t>(ui::ScrollBars::Horizontal)},
    {"ssVertical", static_cast<std::uint32_t>(ui::ScrollBars::Vertical)},
    {"ssBoth", static_cast<std::uint32_t>(ui::ScrollBars::Both)}};

// Checks return string literals, which outlive the call. The text follows the property's name in
// the message, as in \"Width of TButton must not be negative\". 0 passes.
const char* NotNegative(const TArg& A) {
  return A.Integer < 0 ? "must not be negative" : nullptr;
}
const char* Only96(const TArg& A) {
  return A.Integer != 96 ? "must be 96: positions and sizes are pixels at 96 dpi" : nullptr;
}
const char* OnlyFalse(const TArg& A) {
  return A.Named != 0 ? "must be false: OnCreate runs once the whole form is loaded" : nullptr;
}

// Changes the pending font, not the form's: the form gets a single SetFont in TPending::Apply,
// however many Font properties the layouts set.
template <class F>
void ChangeFont(const TTarget& T, F AChange) {
  AChange(T.Pending.FontOf(T.Form));
}

// The setters of the table below.
void FormClientWidth(const TTarget& T, const TArg& A) {
  T.Pending.ClientSizeOf(T.Form).first = A.Integer;
}
void FormClientHeight(const TTarget& T, const TArg& A) {
  T.Pending.ClientSizeOf(T.Form).second = A.Integer;
}
void FormCaption(const TTarget& T, const TArg& A) {
  T.Form.SetCaption(A.Text);
}
void FormColor(const TTarget& T, const TArg& A) {
  T.Form.SetColor(A.Named);
}
void FontCharset(const TTarget& T, const TArg& A) {
  ChangeFont(T, [&](TFont& F) { F.Charset = static_cast<int>(A.Named); });
}
void FontColor(const TTarget& T, const TArg& A) {
  ChangeFont(T, [&](TFont& F) { F.Color = A.Named; });
}
void FontHeight(const TTarget& T, const TArg& A) {
  ChangeFont(T, [&](TFont& F) { F.Height = A.Integer; });
}
void FontName(const TTarget& T, const TArg& A) {
  ChangeFont(T, [&](TFont& F) { F.Name = A.Text; });
}
// Replaces the whole set, without merging it with the parent's: fsBold in the base layout and
// fsItalic in the derived one end as italic alone. An empty list clears every style.
void FontStyle(const TTarget& T, const TArg& A) {
  ChangeFont(T, [&](TFont& F) { F.Style = A.Named; });
}
void FormOnCreate(const TTarget& T, const TArg& A) {
  T.Form.SetOnCreate(A.Handler);
}
void FormOnDestroy(const TTarget& T, const TArg& A) {
  T.Form.SetOnDestroy(A.Handler);
}

void ControlLeft(const TTarget& T, const TArg& A) {
  T.Pending.BoundsOf(T.Control).left = A.Integer;
}
void ControlTop(const TTarget& T, const TArg& A) {
  T.Pending.BoundsOf(T.Control).top = A.Integer;
}
void ControlWidth(const TTarget& T, const TArg& A) {
  T.Pending.BoundsOf(T.Control).width = A.Integer;
}
void ControlHeight(const TTarget& T, const TArg& A) {
  T.Pending.BoundsOf(T.Control).height = A.Integer;
}
// Set as the step is replayed, not gathered like the bounds, so a tab order given in two layouts
// is set twice and the later one stands.
void ControlTabOrder(const TTarget& T, const TArg& A) {
  T.Control->SetTabOrder(A.Integer);
}

void ButtonCaption(const TTarget& T, const TArg& A) {
  T.As<TButton>().SetCaption(A.Text);
}
void ButtonOnClick(const TTarget& T, const TArg& A) {
  T.As<TButton>().SetOnClick(A.Handler);
}
void EditText(const TTarget& T, const TArg& A) {
  T.As<TEdit>().SetText(A.Text);
}
// A re-opened memo's Lines replace the inherited ones.
void MemoLines(const TTarget& T, const TArg& A) {
  TMemoLines& lines = *T.As<TMemo>().Lines();
  lines.Clear();
  for (const String& line : A.Lines) lines.Add(line);
}
// Undoes the cast made in kScrollBars. LookUp lets through no value from outside that table, so
// the result is one of the enumerators listed there.
void MemoScrollBars(const TTarget& T, const TArg& A) {
  T.As<TMemo>().SetScrollBars(static_cast<ui::ScrollBars>(A.Named));
}
void MemoWordWrap(const TTarget& T, const TArg& A) {
  T.As<TMemo>().SetWordWrap(A.Named != 0);
}
void MemoReadOnly(const TTarget& T, const TArg& A) {
  T.As<TMemo>().SetReadOnly(A.Named != 0);
}

// clang-format off
const TPropertyRow kProperties[] = {
    // The form. Left and Top stay in the layout: the window system places a new window.
    {kForm, "Left",           TPropertyType::Integer,       {},          nullptr,     nullptr},
    {kForm, "Top",            TPropertyType::Integer,       {},          nullptr,     nullptr},
    {kForm, "ClientWidth",    TPropertyType::Integer,       {},          NotNegative, FormClientWidth},
    {kForm, "ClientHeight",   TPropertyType::Integer,       {},          NotNegative, FormClientHeight},
    {kForm, "Caption",        TPropertyType::String,        {},          nullptr,     FormCaption},
    {kForm, "Color",          TPropertyType::Identifier,    kColors,     nullptr,     FormColor},
    {kForm, "Font.Charset",   TPropertyType::Identifier,    kCharsets,   nullptr,     FontCharset},
    {kForm, "Font.Color",     TPropertyType::Identifier,    kColors,     nullptr,     FontColor},
    {kForm, "Font.Height",    TPropertyType::Integer,       {},          nullptr,     FontHeight},
    {kForm, "Font.Name",      TPropertyType::String,        {},          nullptr,     FontName},
    {kForm, "Font.Style",     TPropertyType::IdentifierSet, kFontStyles, nullptr,     FontStyle},
    {kForm, "OldCreateOrder", TPropertyType::Identifier,    kBooleans,   OnlyFalse,   nullptr},
    {kForm, "PixelsPerInch",  TPropertyType::Integer,       {},          Only96,      nullptr},
    {kForm, "TextHeight",     TPropertyType::Integer,       {},          nullptr,     nullptr},
    // The outer size when the layout was written; the client size rules.
    {kForm, "ExplicitWidth",  TPropertyType::Integer,       {},          nullptr,     nullptr},
    {kForm, "ExplicitHeight", TPropertyType::Integer,       {},          nullptr,     nullptr},
    {kForm, "OnCreate",       TPropertyType::Handler,       {},          nullptr,     FormOnCreate},
    {kForm, "OnDestroy",      TPropertyType::Handler,       {},          nullptr,     FormOnDestroy},

    {kAnyControl, "Left",     TPropertyType::Integer,       {},          nullptr,     ControlLeft},
    {kAnyControl, "Top",      TPropertyType::Integer,       {},          nullptr,     ControlTop},
    {kAnyControl, "Width",    TPropertyType::Integer,       {},          NotNegative, ControlWidth},
    {kAnyControl, "Height",   TPropertyType::Integer,       {},          NotNegative, ControlHeight},
    {kAnyControl, "TabOrder", TPropertyType::Integer,       {},          NotNegative, ControlTabOrder},

    {"TButton", "Caption",    TPropertyType::String,        {},          nullptr,     ButtonCaption},
    {"TButton", "OnClick",    TPropertyType::Handler,       {},          nullptr,     ButtonOnClick},
    {"TEdit",   "Text",       TPropertyType::String,        {},          nullptr,     EditText},
    {"TMemo",   "Lines",      TPropertyType::StringList,    {},          nullptr,     MemoLines},
    {"TMemo",   "ScrollBars", TPropertyType::Identifier,    kScrollBars, nullptr,     MemoScrollBars},
    {"TMemo",   "WordWrap",   TPropertyType::Identifier,    kBooleans,   nullptr,     MemoWordWrap},
    {"TMemo",   "ReadOnly",   TPropertyType::Identifier,    kBooleans,   nullptr,     MemoReadOnly},
};
// clang-format on

constexpr TControlClass kControlClasses[] = {TControlClass::Button, TControlClass::Edit,
                                             TControlClass::Memo};

// Returns nullptr for an unknown name. The pointer leads into a static array, so it stays good
// after the call.
const TControlClass* FindControlClass(std::string_view AName) {
  // By reference, because the address of the element itself is returned; a copy would be gone with
  // the loop.
  for (const TControlClass& c : kControlClasses) {
    if (ControlClassName(c) == AName) return &c;
  }
  return nullptr;
}

// AClass: kForm, or the name of a control class.
const TPropertyRow* FindRow(std::string_view AClass, std::string_view AProperty) {
  for (const TPropertyRow& row : kProperties) {
    if (row.Property != AProperty) continue;
    // The first matching row wins, so a class's own version of a kAnyControl property would have
    // to stand before the general row. For TButton's Left, the form's row fails both tests and the
    // search goes on to the TControl row.
    if (row.Class == AClass || (row.Class == kAnyControl && AClass != kForm)) return &row;
  }
  return nullptr;
}

// The loader's messages quote names and values, whole.
std::string Quote(std::string_view AText) {
  return QuoteForMessage(AText, TQuoted::Whole);
}

// Joins the names for a message: kBooleans gives \"false, true\".
std::string NameList(std::span<const TName> ANames) {
  std::string list;
  for (const TName& name : ANames) list += (list.empty() ? "" : ", ") + std::string(name.Name);
  return list;
}

// A control as the layouts of the whole chain declare it.
using TValueKind = TLayoutValue::TKind;

// One property's value checked against its row, each refusal naming the resource, the line and
// the property (What).
struct TValueReader {
  // These are references to the caller's objects, so a reader is made for one property and must
  // not outlive the call that made it.
  const std::string& Resource;
  const TPropertyRow& Row;
  const TLayoutProperty& Property;
  const std::string& What;

  // Being noreturn is what lets LookUp end in a call to it without returning a value.
  [[noreturn]] void Fail(int ALine, std::string AMessage) const {
    throw ELayoutError(Resource, ALine, std::move(AMessage));
  }

  void Expect(TValueKind AKind, std::string_view AExpected) const {
    if (Property.Value.Kind != AKind) {
      Fail(Property.Line, What + " expects " + std::string(AExpected) + ", not " +
                              std::string(KindName(Property.Value.Kind)));
    }
  }
  // An empty list passes, since it has no item of the wrong kind. A wrong item is reported at the
  // property's line.
  void ExpectItems(TValueKind AKind, std::string_view AExpected) const {
    Expect(TValueKind::List, AExpected);
    for (const TLayoutValue& item : Property.Value.Items) {
      if (item.Kind != AKind) {
        Fail(Property.Line, What + " expects " + std::string(AExpected) + ", but holds " +
                                std::string(KindName(item.Kind)));
      }
    }
  }
  std::uint32_t LookUp(const std::string& AName) const {
    for (const TName& name : Row.Names) {
      if (name.Name == AName) return name.Value;
    }
    Fail(Property.Line, "unknown value " + Quote(AName) + " for " + What + " (one of " +
                            NameList(Row.Names) + ")");
  }
  // A list of distinct names of the row's, their values or'ed together.
  std::uint32_t NameSet() const {
    ExpectItems(TValueKind::Identifier, "a list of any of " + NameList(Row.Names));
    std::uint32_t set = 0;
    for (const TLayoutValue& item : Property.Value.Items) {
      const std::uint32_t bit = LookUp(item.Identifier);
      // With bits 1 and 2 already taken, set is 3; a second name with value 2 gives 3 & 2 = 2 and
      // is refused as a repeat.
      if ((set & bit) != 0)
        Fail(Property.Line, What + " names " + Quote(item.Identifier) + " twice");
      set |= bit;
    }
    return set;
  }
};

// One entry per control name in the whole chain. DeclaredAt keeps the place where the name first
// appeared, which a later clash of classes is reported against.
struct TPlannedControl {
  std::string Name;
  TControlClass Class;
  std::string DeclaredAt;  // "TFRMBASE:17", for messages
};

// One property, checked and converted, waiting to be applied.
struct TStep {
  // An index, because no control exists while steps are being planned and FControls may still
  // grow.
  std::optional<std::size_t> Control;  // index into the planned controls; none: the form's own
  const TPropertyRow* Row;
  TArg Arg;
};

// Collects the checked layouts, then builds the form. AddLayout must be called for the root class
// first and the requested class last, and Apply once after them; the form must outlive the
// planner.
class TPlanner {
 public:
  TPlanner(TForm& AForm, TFormLoaderKey AKey) : FForm(AForm), FKey(AKey) {}

  // Takes what it needs from ALayout, which need not outlive the call.
  void AddLayout(const TLayout& ALayout, const TFormClass& AClass) {
    // Set before anything is checked: CheckHeader and the lookups below use FClass, and every
    // refusal names FResource.
    FResource = ALayout.Resource;
    FClass = &AClass;
    CheckHeader(ALayout);
    // Each layout overwrites the name, so the form ends up with the one from the most derived
    // layout.
    FFormName = ALayout.Form.Name;
    for (const TLayoutProperty& property : ALayout.Form.Properties) {
      // The table knows forms by kForm alone, while messages should show the real class, hence the
      // two names.
      AddStep(std::nullopt, kForm, AClass.ClassName(), property);
    }
    for (const TLayoutObject& control : ALayout.Controls) AddControl(control);
  }

  void Apply(const TFormClass& AClass) {
    FForm.SetName(FKey, FromUtf8(FFormName));
    std::vector<TControl*> controls;
    for (const TPlannedControl& planned : FControls) {
      // Created in the order of FControls, so controls[i] belongs to FControls[i]; the steps'
      // indices and the binding loop below depend on that. Controls first declared by a parent
      // layout come before those a derived one adds.
      controls.push_back(FForm.AddControl(FKey, planned.Class, FromUtf8(planned.Name)));
    }
    TPending pending;
    for (const TStep& step : FSteps) {
      // Properties that are accepted without effect, such as the form's Left, were still checked
      // while planning.
      if (step.Row->Apply == nullptr) continue;
      // Replay order settles overrides: Width 75 from the base and 90 from the derived layout
      // write the same pending bounds in turn, and the control is moved once, with 90.
      step.Row->Apply({FForm, step.Control ? controls[*step.Control] : nullptr, pending}, step.Arg);
    }
    pending.Apply(FForm);
    // Once, after every layout: a re-opened control is still one field.
    for (std::size_t i = 0; i < FControls.size(); ++i) {
      // Not tested for null: AddControl found each name in the class whose layout declared it.
      // AClass must therefore be the last class of the chain, one that also finds the controls its
      // parents publish.
      const TPublishedControl& published = *AClass.FindControl(FControls[i].Name);
      published.Bind(FForm, controls[i]);
      if (!published.AccessibleName.empty()) {
        controls[i]->SetAccessibleName(published.AccessibleName);
      }
    }
  }

 private:
  [[noreturn]] void Fail(int ALine, std::string AMessage) const {
    throw ELayoutError(FResource, ALine, std::move(AMessage));
  }

  // Ties the layout to its place in the chain: its form class must be the class being loaded, and
  // its 'extends' must agree with that class's parent.
  void CheckHeader(const TLayout& ALayout) const {
    const TLayoutObject& form = ALayout.Form;
    if (form.ClassName != FClass->ClassName()) {
      Fail(form.Line, "unknown form class " + Quote(form.ClassName) +
                          ": this layout is loaded for " + FClass->ClassName());
    }
    const TFormClass* parent = FClass->Parent();
    if (parent == nullptr && !ALayout.Extends.empty()) {
      Fail(form.Line, FClass->ClassName() + " has no parent class, but the header says 'extends " +
                          ALayout.Extends + "'");
    }
    // A missing 'extends' is refused here as well, since an empty name differs from the parent's;
    // the message then says that the header says nothing.
    if (parent != nullptr && ALayout.Extends != parent->ClassName()) {
      Fail(form.Line,
           FClass->ClassName() + " extends " + parent->ClassName() + ", but the header says " +
               (ALayout.Extends.empty() ? "nothing" : "'extends " + ALayout.Extends + "'"));
    }
  }

  // Plans a new control or re-opens one from an earlier layout. Its class has to agree with the
  // class the form publishes and with any earlier declaration, because one object will serve them
  // all.
  void AddControl(const TLayoutObject& AControl) {
    const TControlClass* cls = FindControlClass(AControl.ClassName);
    if (cls == nullptr) {
      Fail(AControl.Line,
           "unknown control class " + Quote(AControl.ClassName) + " of " + Quote(AControl.Name));
    }
    // Looked up in the class whose layout is being added, not the class finally loaded, so a
    // parent's layout cannot rely on what only a derived class publishes.
    const TPublishedControl* published = FClass->FindControl(AControl.Name);
    if (published == nullptr) {
      Fail(AControl.Line,
           "control " + Quote(AControl.Name) + " is not published by " + FClass->ClassName());
    }
    if (published->Class != *cls) {
      Fail(AControl.Line,
           "control " + Quote(AControl.Name) + " is published by " + FClass->ClassName() + " as " +
               std::string(ControlClassName(published->Class)) + ", not " + AControl.ClassName);
    }
    std::size_t index = 0;
    while (index < FControls.size() && FControls[index].Name != AControl.Name) ++index;
    // Reaching the end means a new name, and push_back then places it at exactly this index. With
    // two controls planned, re-opening the second gives index 1 and adds nothing, while a new name
    // gets index 2; the steps below use the index either way.
    if (index == FControls.size()) {
      FControls.push_back({AControl.Name, *cls, FResource + ":" + std::to_string(AControl.Line)});
    } else if (FControls[index].Class != *cls) {
      Fail(AControl.Line, "control " + Quote(AControl.Name) + " is a " +
                              std::string(ControlClassName(FControls[index].Class)) + " (" +
                              FControls[index].DeclaredAt + "), not a " + AControl.ClassName);
    }
    for (const TLayoutProperty& property : AControl.Properties) {
      AddStep(index, AControl.ClassName, AControl.ClassName, property);
    }
  }

  // ARowClass: the class the property table is searched for; AShownClass: the class messages name.
  void AddStep(std::optional<std::size_t> AControl, std::string_view ARowClass,
               const std::string& AShownClass, const TLayoutProperty& AProperty) {
    const TPropertyRow* row = FindRow(ARowClass, AProperty.Name);
    if (row == nullptr) {
      Fail(AProperty.Line, "unknown property " + Quote(AProperty.Name) + " of " + AShownClass);
    }
    const std::string what = AProperty.Name + " of " + AShownClass;
    TArg arg = Convert(*row, AProperty, what);
    // The check reads the converted value, so it has to follow Convert. The step is stored only
    // once both have passed.
    if (row->Check != nullptr) {
      if (const char* problem = row->Check(arg)) Fail(AProperty.Line, what + " " + problem);
    }
    FSteps.push_back({AControl, row, std::move(arg)});
  }

  // Copies the value out of the layout into a TArg, which is why the parsed layout can go before
  // Apply runs. A value of the wrong kind throws.
  TArg Convert(const TPropertyRow& ARow, const TLayoutProperty& AProperty,
               const std::string& AWhat) const {
    const TValueReader value{FResource, ARow, AProperty, AWhat};
    TArg arg;
    switch (ARow.Type) {
      case TPropertyType::Integer:
        value.Expect(TValueKind::Integer, "an integer");
        arg.Integer = AProperty.Value.Integer;
        break;
      case TPropertyType::String:
        value.Expect(TValueKind::String, "a string");
        arg.Text = AProperty.Value.Text;
        break;
      case TPropertyType::Identifier:
        value.Expect(TValueKind::Identifier, "one of " + NameList(ARow.Names));
        arg.Named = value.LookUp(AProperty.Value.Identifier);
        break;
      case TPropertyType::IdentifierSet:
        // No Expect beforehand: NameSet checks for itself that the value is a list of identifiers.
        arg.Named = value.NameSet();
        break;
      case TPropertyType::StringList:
        value.ExpectItems(TValueKind::String, "a list of strings");
        for (const TLayoutValue& item : AProperty.Value.Items) arg.Lines.push_back(item.Text);
        break;
      case TPropertyType::Handler:
        arg.Handler = Handler(ARow, AProperty, AWhat);
        break;
    }
    return arg;
  }

  TNotifyEvent Handler(const TPropertyRow& ARow, const TLayoutProperty& AProperty,
                       const std::string& AWhat) const {
    const TValueReader value{FResource, ARow, AProperty, AWhat};
    value.Expect(TValueKind::Identifier, "a handler name");
    const std::string& name = AProperty.Value.Identifier;
    const TPublishedHandler* handler = FClass->FindHandler(name);
    if (handler == nullptr) {
      Fail(AProperty.Line, "handler " + Quote(name) + " for " + AWhat + " is not published by " +
                               FClass->ClassName());
    }
    // The event is made for this form now and waits in its step until Apply assigns it.
    return handler->Make(FForm);
  }

  TForm& FForm;
  TFormLoaderKey FKey;
  std::string FResource;  // of the layout being added, for messages
  // Null until the first AddLayout; afterwards the class whose layout is being added.
  const TFormClass* FClass = nullptr;
  std::string FFormName;
  // Steps refer to entries by index, so entries are appended and must not be removed or reordered.
  std::vector<TPlannedControl> FControls;
  // In the order the layouts gave them, parents first; sorting or merging them would change which
  // value wins.
  std::vector<TStep> FSteps;
};

}  // namespace

void LoadFormLayouts(TForm& AForm, const TFormClass& AClass,
                     const std::function<std::string_view(std::string_view)>& AResource) {
  std::vector<const TFormClass*> chain;
  for (const TFormClass* c = &AClass; c != nullptr; c = c->Parent()) {
    // Inserting at the front turns the walk from child to parent around: for C extending B
    // extending A the chain becomes A, B, C, the order AddLayout needs.
    chain.insert(chain.begin(), c);
  }
  TPlanner planner(AForm, TFormLoaderKey());
  for (const TFormClass* c : chain) {
    const std::string_view text = AResource(c->ResourceName());
    // An empty text counts as a missing resource. There is no line to point at, so the error
    // carries 0.
    if (text.empty()) {
      throw ELayoutError(c->ResourceName(), 0, "no layout resource for " + c->ClassName());
    }
    planner.AddLayout(ParseLayout(c->ResourceName(), text), *c);
  }
  // Reached only when every layout in the chain has parsed and passed its checks.
  planner.Apply(AClass);
}
