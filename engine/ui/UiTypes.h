#pragma once
// Puts the user-interface toolkit into a runtime: its component types and enumerations, the pointer queue and the
// user-interface service.
namespace engine {

class TypeRegistry;
class Runtime;

/// Registers RectTransform, Canvas, CanvasGroup, Image, Text, Button, Slider, ScrollRect, RectMask2D,
/// VerticalLayoutGroup, the ButtonBinding record and the RenderMode, ImageType and TextOverflow enumerations.
void RegisterUiTypes(TypeRegistry& registry);

/// Gives the runtime a pointer queue (unless it has one) and adds the UiSystem service (after the Renderer).
void AddUiServices(Runtime& runtime);

}  // namespace engine
