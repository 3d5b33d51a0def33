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
enum class TKind {
  Integer,
  String,
  Identifier,     // one of the row's names
  IdentifierSet,  // a list of distinct names of the row's, or'ed together
  StringList,
  Handler,  // the name of a handler the class chain publishes
};

struct TName {
  std::string_view Name;
  std::uint32_t Value;
};

// A value converted for its property's setter.
struct TArg {
  int Integer = 0;            // Integer
  std::uint32_t Word = 0;     // Identifier, IdentifierSet
  String Text;                // String
  std::vector<String> Lines;  // StringList
  TNotifyEvent Handler;       // Handler
};

// The client size, the font and each control's bounds come from several properties each. They
// are gathered over all the steps and applied once after them, so that the native window is
// resized, its font made and each control moved once, not once a property.
struct TPending {
  std::optional<std::pair<int, int>> ClientSize;
  std::optional<TFont> Font;
  std::vector<std::pair<TControl*, ui::Bounds>> Bounds;  // in the order first set

  std::pair<int, int>& ClientSizeOf(const TForm& AForm) {
    if (!ClientSize) ClientSize.emplace(AForm.ClientWidth(), AForm.ClientHeight());
    return *ClientSize;
  }
  TFont& FontOf(const TForm& AForm) {
    if (!Font) Font = AForm.Font();
    return *Font;
  }
  ui::Bounds& BoundsOf(TControl* AControl) {
    const auto found = std::find_if(Bounds.begin(), Bounds.end(),
                                    [AControl](const auto& A) { return A.first == AControl; });
    if (found != Bounds.end()) return found->second;
    return Bounds.emplace_back(AControl, AControl->Bounds()).second;
  }
  void Apply(TForm& AForm) const {
    if (ClientSize) AForm.SetClientSize(ClientSize->first, ClientSize->second);
    if (Font) AForm.SetFont(*Font);
    for (const auto& [control, bounds] : Bounds) control->SetBounds(bounds);
  }
};

struct TTarget {
  TForm& Form;
  TControl* Control;  // nullptr for the form's own properties
  TPending& Pending;
  template <class T>
  T& As() const {
    return static_cast<T&>(*Control);
  }
};

using TCheck = const char* (*)(const TArg&);  // why the value is refused, or nullptr
using TApply = void (*)(const TTarget&, const TArg&);

constexpr std::string_view kForm = "TForm";           // the form itself, whatever its class
constexpr std::string_view kAnyControl = "TControl";  // every control class

struct TPropertyRow {
  std::string_view Class;
  std::string_view Property;
  TKind Kind;
  std::span<const TName> Names;  // for Identifier and IdentifierSet
  TCheck Check;                  // nullptr: every value of the kind will do
  TApply Apply;                  // nullptr: accepted, changes nothing
};

constexpr TName kBooleans[] = {{"false", 0}, {"true", 1}};
constexpr TName kColors[] = {{"clBtnFace", clBtnFace},
                             {"clWindow", clWindow},
                             {"clWindowText", clWindowText},
                             {"clBlack", clBlack},
                             {"clWhite", clWhite}};
constexpr TName kCharsets[] = {{"DEFAULT_CHARSET", kDefaultCharset}};
constexpr TName kFontStyles[] = {{"fsBold", fsBold},
                                 {"fsItalic", fsItalic},
                                 {"fsUnderline", fsUnderline},
                                 {"fsStrikeOut", fsStrikeOut}};
constexpr TName kScrollBars[] = {
    {"ssNone", static_cast<std::uint32_t>(ui::ScrollBars::None)},
    {"ssHorizontal", static_cast<std::uint32_t>(ui::ScrollBars::Horizontal)},
    {"ssVertical", static_cast<std::uint32_t>(ui::ScrollBars::Vertical)},
    {"ssBoth", static_cast<std::uint32_t>(ui::ScrollBars::Both)}};

const char* NotNegative(const TArg& A) {
  return A.Integer < 0 ? "must not be negative" : nullptr;
}
const char* Only96(const TArg& A) {
  return A.Integer != 96 ? "must be 96: positions and sizes are pixels at 96 dpi" : nullptr;
}
const char* OnlyFalse(const TArg& A) {
  return A.Word != 0 ? "must be false: OnCreate runs once the whole form is loaded" : nullptr;
}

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
  T.Form.SetColor(A.Word);
}
void FontCharset(const TTarget& T, const TArg& A) {
  ChangeFont(T, [&](TFont& F) { F.Charset = static_cast<int>(A.Word); });
}
void FontColor(const TTarget& T, const TArg& A) {
  ChangeFont(T, [&](TFont& F) { F.Color = A.Word; });
}
void FontHeight(const TTarget& T, const TArg& A) {
  ChangeFont(T, [&](TFont& F) { F.Height = A.Integer; });
}
void FontName(const TTarget& T, const TArg& A) {
  ChangeFont(T, [&](TFont& F) { F.Name = A.Text; });
}
void FontStyle(const TTarget& T, const TArg& A) {
  ChangeFont(T, [&](TFont& F) { F.Style = A.Word; });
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
void MemoScrollBars(const TTarget& T, const TArg& A) {
  T.As<TMemo>().SetScrollBars(static_cast<ui::ScrollBars>(A.Word));
}
void MemoWordWrap(const TTarget& T, const TArg& A) {
  T.As<TMemo>().SetWordWrap(A.Word != 0);
}
void MemoReadOnly(const TTarget& T, const TArg& A) {
  T.As<TMemo>().SetReadOnly(A.Word != 0);
}

// clang-format off
const TPropertyRow kProperties[] = {
    // The form. Left and Top stay in the layout: the window system places a new window.
    {kForm, "Left",           TKind::Integer,       {},          nullptr,     nullptr},
    {kForm, "Top",            TKind::Integer,       {},          nullptr,     nullptr},
    {kForm, "ClientWidth",    TKind::Integer,       {},          NotNegative, FormClientWidth},
    {kForm, "ClientHeight",   TKind::Integer,       {},          NotNegative, FormClientHeight},
    {kForm, "Caption",        TKind::String,        {},          nullptr,     FormCaption},
    {kForm, "Color",          TKind::Identifier,    kColors,     nullptr,     FormColor},
    {kForm, "Font.Charset",   TKind::Identifier,    kCharsets,   nullptr,     FontCharset},
    {kForm, "Font.Color",     TKind::Identifier,    kColors,     nullptr,     FontColor},
    {kForm, "Font.Height",    TKind::Integer,       {},          nullptr,     FontHeight},
    {kForm, "Font.Name",      TKind::String,        {},          nullptr,     FontName},
    {kForm, "Font.Style",     TKind::IdentifierSet, kFontStyles, nullptr,     FontStyle},
    {kForm, "OldCreateOrder", TKind::Identifier,    kBooleans,   OnlyFalse,   nullptr},
    {kForm, "PixelsPerInch",  TKind::Integer,       {},          Only96,      nullptr},
    {kForm, "TextHeight",     TKind::Integer,       {},          nullptr,     nullptr},
    // The outer size when the layout was written; the client size rules.
    {kForm, "ExplicitWidth",  TKind::Integer,       {},          nullptr,     nullptr},
    {kForm, "ExplicitHeight", TKind::Integer,       {},          nullptr,     nullptr},
    {kForm, "OnCreate",       TKind::Handler,       {},          nullptr,     FormOnCreate},
    {kForm, "OnDestroy",      TKind::Handler,       {},          nullptr,     FormOnDestroy},

    {kAnyControl, "Left",     TKind::Integer,       {},          nullptr,     ControlLeft},
    {kAnyControl, "Top",      TKind::Integer,       {},          nullptr,     ControlTop},
    {kAnyControl, "Width",    TKind::Integer,       {},          NotNegative, ControlWidth},
    {kAnyControl, "Height",   TKind::Integer,       {},          NotNegative, ControlHeight},
    {kAnyControl, "TabOrder", TKind::Integer,       {},          NotNegative, ControlTabOrder},

    {"TButton", "Caption",    TKind::String,        {},          nullptr,     ButtonCaption},
    {"TButton", "OnClick",    TKind::Handler,       {},          nullptr,     ButtonOnClick},
    {"TEdit",   "Text",       TKind::String,        {},          nullptr,     EditText},
    {"TMemo",   "Lines",      TKind::StringList,    {},          nullptr,     MemoLines},
    {"TMemo",   "ScrollBars", TKind::Identifier,    kScrollBars, nullptr,     MemoScrollBars},
    {"TMemo",   "WordWrap",   TKind::Identifier,    kBooleans,   nullptr,     MemoWordWrap},
    {"TMemo",   "ReadOnly",   TKind::Identifier,    kBooleans,   nullptr,     MemoReadOnly},
};
// clang-format on

constexpr TControlClass kControlClasses[] = {TControlClass::Button, TControlClass::Edit,
                                             TControlClass::Memo};

const TControlClass* FindControlClass(std::string_view AName) {
  for (const TControlClass& c : kControlClasses) {
    if (ControlClassName(c) == AName) return &c;
  }
  return nullptr;
}

// AClass: kForm, or the name of a control class.
const TPropertyRow* FindRow(std::string_view AClass, std::string_view AProperty) {
  for (const TPropertyRow& row : kProperties) {
    if (row.Property != AProperty) continue;
    if (row.Class == AClass || (row.Class == kAnyControl && AClass != kForm)) return &row;
  }
  return nullptr;
}

// The loader's messages quote names and values, whole.
std::string Quote(std::string_view AText) {
  return QuoteForMessage(AText, TQuoted::Whole);
}

std::string NameList(std::span<const TName> ANames) {
  std::string list;
  for (const TName& name : ANames) list += (list.empty() ? "" : ", ") + std::string(name.Name);
  return list;
}

// A control as the layouts of the whole chain declare it.
struct TPlannedControl {
  std::string Name;
  TControlClass Class;
  std::string DeclaredAt;  // "TFRMBASE:17", for messages
};

// One property, checked and converted, waiting to be applied.
struct TStep {
  int Control;  // index into the planned controls; -1 for the form
  const TPropertyRow* Row;
  TArg Arg;
};

class TPlanner {
 public:
  TPlanner(TForm& AForm, TFormLoaderKey AKey) : FForm(AForm), FKey(AKey) {}

  // Takes what it needs from ALayout, which need not outlive the call.
  void AddLayout(const TLayout& ALayout, const TFormClass& AClass) {
    FResource = ALayout.Resource;
    FClass = &AClass;
    CheckHeader(ALayout);
    FFormName = ALayout.Form.Name;
    for (const TLayoutProperty& property : ALayout.Form.Properties) {
      AddStep(-1, kForm, AClass.ClassName(), property);
    }
    for (const TLayoutObject& control : ALayout.Controls) AddControl(control);
  }

  void Apply(const TFormClass& AClass) {
    FForm.SetName(FKey, FromUtf8(FFormName));
    std::vector<TControl*> controls;
    for (const TPlannedControl& planned : FControls) {
      controls.push_back(FForm.AddControl(FKey, planned.Class, FromUtf8(planned.Name)));
    }
    TPending pending;
    for (const TStep& step : FSteps) {
      if (step.Row->Apply == nullptr) continue;
      step.Row->Apply({FForm, step.Control < 0 ? nullptr : controls[step.Control], pending},
                      step.Arg);
    }
    pending.Apply(FForm);
    // Once, after every layout: a re-opened control is still one field.
    for (std::size_t i = 0; i < FControls.size(); ++i) {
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
    if (parent != nullptr && ALayout.Extends != parent->ClassName()) {
      Fail(form.Line,
           FClass->ClassName() + " extends " + parent->ClassName() + ", but the header says " +
               (ALayout.Extends.empty() ? "nothing" : "'extends " + ALayout.Extends + "'"));
    }
  }

  void AddControl(const TLayoutObject& AControl) {
    const TControlClass* cls = FindControlClass(AControl.ClassName);
    if (cls == nullptr) {
      Fail(AControl.Line,
           "unknown control class " + Quote(AControl.ClassName) + " of " + Quote(AControl.Name));
    }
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
    int index = 0;
    while (index < static_cast<int>(FControls.size()) && FControls[index].Name != AControl.Name) {
      ++index;
    }
    if (index == static_cast<int>(FControls.size())) {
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
  void AddStep(int AControl, std::string_view ARowClass, const std::string& AShownClass,
               const TLayoutProperty& AProperty) {
    const TPropertyRow* row = FindRow(ARowClass, AProperty.Name);
    if (row == nullptr) {
      Fail(AProperty.Line, "unknown property " + Quote(AProperty.Name) + " of " + AShownClass);
    }
    const std::string what = AProperty.Name + " of " + AShownClass;
    TArg arg = Convert(*row, AProperty, what);
    if (row->Check != nullptr) {
      if (const char* problem = row->Check(arg)) Fail(AProperty.Line, what + " " + problem);
    }
    FSteps.push_back({AControl, row, std::move(arg)});
  }

  TArg Convert(const TPropertyRow& ARow, const TLayoutProperty& AProperty,
               const std::string& AWhat) const {
    using K = TLayoutValue::TKind;
    const TLayoutValue& value = AProperty.Value;
    const int line = AProperty.Line;
    auto expect = [&](K AKind, std::string_view AExpected) {
      if (value.Kind != AKind) {
        Fail(line, AWhat + " expects " + std::string(AExpected) + ", not " +
                       std::string(KindName(value.Kind)));
      }
    };
    auto expectItems = [&](K AKind, std::string_view AExpected) {
      expect(K::List, AExpected);
      for (const TLayoutValue& item : value.Items) {
        if (item.Kind != AKind) {
          Fail(line, AWhat + " expects " + std::string(AExpected) + ", but holds " +
                         std::string(KindName(item.Kind)));
        }
      }
    };
    auto lookUp = [&](const std::string& AName) {
      for (const TName& name : ARow.Names) {
        if (name.Name == AName) return name.Value;
      }
      Fail(line, "unknown value " + Quote(AName) + " for " + AWhat + " (one of " +
                     NameList(ARow.Names) + ")");
    };

    TArg arg;
    switch (ARow.Kind) {
      case TKind::Integer:
        expect(K::Integer, "an integer");
        arg.Integer = value.Integer;
        break;
      case TKind::String:
        expect(K::String, "a string");
        arg.Text = value.Text;
        break;
      case TKind::Identifier:
        expect(K::Identifier, "one of " + NameList(ARow.Names));
        arg.Word = lookUp(value.Identifier);
        break;
      case TKind::IdentifierSet:
        expectItems(K::Identifier, "a list of any of " + NameList(ARow.Names));
        for (const TLayoutValue& item : value.Items) {
          const std::uint32_t bit = lookUp(item.Identifier);
          if ((arg.Word & bit) != 0) {
            Fail(line, AWhat + " names " + Quote(item.Identifier) + " twice");
          }
          arg.Word |= bit;
        }
        break;
      case TKind::StringList:
        expectItems(K::String, "a list of strings");
        for (const TLayoutValue& item : value.Items) arg.Lines.push_back(item.Text);
        break;
      case TKind::Handler: {
        expect(K::Identifier, "a handler name");
        const TPublishedHandler* handler = FClass->FindHandler(value.Identifier);
        if (handler == nullptr) {
          Fail(line, "handler " + Quote(value.Identifier) + " for " + AWhat +
                         " is not published by " + FClass->ClassName());
        }
        arg.Handler = handler->Make(FForm);
        break;
      }
    }
    return arg;
  }

  TForm& FForm;
  TFormLoaderKey FKey;
  std::string FResource;  // of the layout being added, for messages
  const TFormClass* FClass = nullptr;
  std::string FFormName;
  std::vector<TPlannedControl> FControls;
  std::vector<TStep> FSteps;
};

}  // namespace

void LoadFormLayouts(TForm& AForm, const TFormClass& AClass,
                     const std::function<std::string_view(std::string_view)>& AResource) {
  std::vector<const TFormClass*> chain;
  for (const TFormClass* c = &AClass; c != nullptr; c = c->Parent()) {
    chain.insert(chain.begin(), c);
  }
  TPlanner planner(AForm, TFormLoaderKey());
  for (const TFormClass* c : chain) {
    const std::string_view text = AResource(c->ResourceName());
    if (text.empty()) {
      throw ELayoutError(c->ResourceName(), 0, "no layout resource for " + c->ClassName());
    }
    planner.AddLayout(ParseLayout(c->ResourceName(), text), *c);
  }
  planner.Apply(AClass);
}
