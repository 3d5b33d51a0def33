#pragma once

// Builds a form from the layouts (TLayout.h) of its class chain.
//
// The layouts are applied root class first: each one names its own class in its header, and the
// class it extends, which must be that class's TFormClass::Parent(). A derived layout adds
// controls, re-opens inherited ones (same name, same class) to replace some of their properties,
// and replaces form properties; its object name becomes the form's Name. Every control and
// handler a layout names must be published by its class chain (TFormClass), with the class the
// layout gives. Once every layout is applied, each control is bound to its published field and
// takes the accessible name its class publishes for it, if any.
//
// All layouts are read and checked before the form is touched, so a bad layout leaves the form
// as it was: no controls, no handlers.
//
// What each class takes is one table in FormLoader.cpp: {class, property, value kind, check,
// setter}. Some properties are accepted but change nothing, and say so there:
//  - the form's Left and Top: where a window first shows is the window system's choice, so they
//    are kept in the layout only and never move the window;
//  - ExplicitWidth, ExplicitHeight (the outer size when the layout was written) and TextHeight:
//    informational; the client size rules;
//  - OldCreateOrder must be false (OnCreate runs after the whole form is loaded) and
//    PixelsPerInch must be 96 (positions and sizes are pixels at 96 dpi).

#include <functional>
#include <string_view>

class TForm;
class TFormClass;

// AResource gives the text of the layout resource of a name (TFormClass::ResourceName()), empty
// if there is none. Throws ELayoutError (TLayout.h) naming the resource and the line.
void LoadFormLayouts(TForm& AForm, const TFormClass& AClass,
                     const std::function<std::string_view(std::string_view)>& AResource);
