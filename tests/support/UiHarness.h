// SPDX-License-Identifier: MIT
#pragma once
// Test helpers for the user interface: find objects by their file id or path, read an object's rectangle on the
// screen, and tap, drag or scroll with injected pointer events.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"

namespace testing_support {

/// LoadFixtureScene, and remembers where each "id" of the file sits so FindById can find it in the live scene.
void LoadUiFixture(engine::Runtime& rt, const std::string& sceneJson, const std::string& name = "Fixture");
/// Remembers the ids of a scene file's JSON text for FindById (for scenes loaded some other way); the ids inside a
/// template instance with an id are "instance/inner", as in the file itself.
void IndexSceneIds(engine::Runtime& rt, const std::string& sceneJson);
/// The live object that carries this id in the indexed scene file (found when it was indexed), or null.
engine::GameObject* FindById(engine::Runtime& rt, const std::string& id);
/// The live object at a "/"-separated path of names from a scene root ("Canvas/Panel/OkButton"), or null.
engine::GameObject* FindByPath(engine::Runtime& rt, const std::string& path);

/// The object's rectangle on the logical screen (after a fresh layout); zero when it has no RectTransform.
engine::LogicalRect ScreenRectOf(engine::Runtime& rt, engine::GameObject& go);
/// The centre of the object's rectangle on the logical screen.
engine::Vec2 ScreenCenterOf(engine::Runtime& rt, engine::GameObject& go);

/// Injects a press and a release at a logical point and, when step is set, runs one frame.
void TapAt(engine::Runtime& rt, engine::Vec2 point, bool step = true);
/// Taps the centre of the object's rectangle; false (nothing injected) when it has none.
bool Tap(engine::Runtime& rt, engine::GameObject& go, bool step = true);
/// Taps the object with this file id (see LoadUiFixture); false when it is not found.
bool TapId(engine::Runtime& rt, const std::string& id, bool step = true);
/// Taps the first live object with this name; false when there is none.
bool TapName(engine::Runtime& rt, const std::string& name, bool step = true);

/// Presses at `from`, moves to `to` in `moves` equal steps (one frame each), releases there and runs a frame.
void Drag(engine::Runtime& rt, engine::Vec2 from, engine::Vec2 to, int moves = 5);
/// Turns the wheel (steps, positive = up) at a logical point and runs one frame.
void Wheel(engine::Runtime& rt, engine::Vec2 point, float steps);

}  // namespace testing_support
