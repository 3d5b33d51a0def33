#pragma once

// Form layouts: a small plain-text format that says which controls a form class has, where they
// are and what they show. This reader turns the text into a tree with line numbers and checks
// the syntax only; FormLoader.h knows the classes and properties and applies the tree to a form.
//
// A layout is UTF-8 text, one item per line (LF or CRLF; a leading byte-order mark is skipped):
//
//   # TFRMMAIN: the main window.              a comment line
//   form FrmMain: TFrmMain extends TFrmBase   the form header: object name, class, and the
//     Caption = "FrmMain"                     class whose layout this one applies over
//     Font.Style = [fsBold]
//
//   control btnCount: TButton                 a control header: object name and class
//     Left = 200                              one property per line
//     OnClick = btnCountClick                 # a comment may follow a value
//
// Grammar (spaces and tabs separate tokens; indentation carries no meaning):
//
//   layout    = { blank } form-head { property | blank } { control-head { property | blank } }
//   blank     = [ comment ] EOL
//   form-head = "form" name ":" name [ "extends" name ] [ comment ] EOL
//   control-head = "control" name ":" name [ comment ] EOL
//   property  = path "=" value [ comment ] EOL
//   path      = name { "." name }                          e.g. Font.Height
//   value     = string | integer | name | list
//   list      = "[" [ item { "," item } ] "]"              on one line; items are not lists
//   item      = string | integer | name
//   string    = '"' { character | escape } '"'             on one line
//   escape    = '\"' | '\\' | '\n' | '\t' | '\u' hex hex hex hex
//   integer   = [ "-" ] digit { digit }                    decimal, within the range of int
//   name      = ( letter | "_" ) { letter | digit | "_" }  ASCII
//   comment   = "#" { any character }
//
// "form" and "control" are reserved: no property or object has those names. Strings hold UTF-8,
// read into UTF-16; \uXXXX is one UTF-16 unit, so a character outside the BMP is written either
// as itself or as a surrogate pair of escapes (a lone surrogate is an error). Raw control
// characters are not allowed inside strings: use the escapes.
//
// The reader rejects, with the line: a missing, misplaced or second form header; a property
// given twice in one object; a control declared twice in one layout; and every malformed token.
// What a name or a value means (which classes and properties exist, which identifiers a property
// takes, what it must be) is the loader's business.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "String.h"

// A layout that cannot be read or applied. what() is "<resource>:<line>: <message>", or
// "<resource>: <message>" when no line is to blame (a missing resource).
class ELayoutError : public std::runtime_error {
 public:
  ELayoutError(std::string AResource, int ALine, std::string AMessage);

  const std::string& Resource() const { return FResource; }
  int Line() const { return FLine; }  // from 1; 0 when no line is to blame
  const std::string& Message() const { return FMessage; }

 private:
  std::string FResource;
  int FLine;
  std::string FMessage;
};

struct TLayoutValue {
  enum class TKind { String, Integer, Identifier, List };

  TKind Kind = TKind::Integer;
  String Text;                      // String
  int Integer = 0;                  // Integer
  std::string Identifier;           // Identifier
  std::vector<TLayoutValue> Items;  // List: strings, integers and identifiers, never lists
};

// How a message shows a piece of a layout, in single quotes: Whole as it is (a name, a value);
// Excerpt without trailing blanks and, past 40 bytes, cut at a character boundary and ended
// with "..." (the rest of a line).
enum class TQuoted { Whole, Excerpt };
std::string QuoteForMessage(std::string_view AText, TQuoted AHow);

// "a string", "an integer", "an identifier", "a list": for messages.
std::string_view KindName(TLayoutValue::TKind AKind);

struct TLayoutProperty {
  std::string Name;  // the whole path: "Font.Height"
  TLayoutValue Value;
  int Line = 0;
};

struct TLayoutObject {
  std::string Name;
  std::string ClassName;
  int Line = 0;
  std::vector<TLayoutProperty> Properties;  // in the order written, names unique
};

struct TLayout {
  std::string Resource;  // for messages
  TLayoutObject Form;
  std::string Extends;                  // the parent class named by the header; empty if none
  std::vector<TLayoutObject> Controls;  // in the order written, names unique
};

// Reads AText; AResource names the layout in error messages. Throws ELayoutError.
TLayout ParseLayout(std::string_view AResource, std::string_view AText);
