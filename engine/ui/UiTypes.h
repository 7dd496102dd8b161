// SPDX-License-Identifier: MIT
#pragma once
// Puts the user-interface toolkit into a runtime: its component types and enumerations and the user-interface
// service.
namespace engine {

class TypeRegistry;
class Runtime;
class UiSystem;

/// Registers RectTransform, Canvas, CanvasGroup, Image, Text, Button, Slider, ScrollRect, RectMask2D,
/// VerticalLayoutGroup, the ButtonBinding record and the RenderMode, ImageType and TextOverflow enumerations.
void RegisterUiTypes(TypeRegistry& registry);

/// Adds the UiSystem service (after the Renderer).
UiSystem& AddUiServices(Runtime& runtime);

}  // namespace engine
