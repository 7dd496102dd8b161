// SPDX-License-Identifier: MIT
#include "engine/ui/UiTypes.h"

#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/PicturePreparer.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {

// Binds the toolkit's component, record and enumeration types to their text names in a
// TypeRegistry, and separately adds the toolkit's two services to a Runtime. The quoted names are
// independent of the C++ identifiers, so renaming a class does not rename its registered type. The
// two functions share no state; each works only on the registry or runtime passed to it.
void RegisterUiTypes(TypeRegistry& r) {
    r.RegisterEnum<RenderMode>("RenderMode", {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                                              {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera}});
    r.RegisterEnum<ImageType>("ImageType",
                              {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Filled", ImageType::Filled}});
    r.RegisterEnum<TextOverflow>("TextOverflow", {{"Overflow", TextOverflow::Overflow},
                                                  {"Truncate", TextOverflow::Truncate},
                                                  {"Ellipsis", TextOverflow::Ellipsis}});
    r.RegisterRecord<ButtonBinding>("ButtonBinding");
    r.RegisterComponent<RectTransform>("RectTransform");
    r.RegisterComponent<Canvas>("Canvas");
    r.RegisterComponent<CanvasGroup>("CanvasGroup");
    r.RegisterComponent<Image>("Image");
    r.RegisterComponent<Text>("Text");
    r.RegisterComponent<Button>("Button");
    r.RegisterComponent<Slider>("Slider");
    r.RegisterComponent<ScrollRect>("ScrollRect");
    r.RegisterComponent<RectMask2D>("RectMask2D");
    r.RegisterComponent<VerticalLayoutGroup>("VerticalLayoutGroup");
}

// The Renderer must already be in the runtime, because the UiSystem constructor hooks its painter
// into it. Both services are handed over by unique_ptr, so the caller must not delete the returned
// reference, which is the UiSystem and not the PicturePreparer.
UiSystem& AddUiServices(Runtime& rt) {
    UiSystem& ui = rt.AddService(std::make_unique<UiSystem>(rt));
    rt.AddService(std::make_unique<PicturePreparer>(rt));  // after the draw: it works in the frame's spare time
    return ui;
}

}  // namespace engine
