// SPDX-License-Identifier: MIT
#pragma once
// The lobby's settings: a small panel with the sound effects and music switches, saved as soon as they change.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Assets.h"
#include "engine/render/Sprite.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class SettingsPanel : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::Ref<engine::GameObject> board;  // the panel with its backdrop; shown while its own flag is on
    engine::Ref<engine::Image> soundSwitch;  // the switch's picture: onSprite or offSprite
    engine::Ref<engine::Text> soundLabel;    // "ON" or "OFF"
    engine::Ref<engine::Image> musicSwitch;
    engine::Ref<engine::Text> musicLabel;
    engine::Ref<engine::Button> saveRunButton;  // saves the run's recording where the platform can (the page)
    engine::Ref<engine::Text> saveRunLabel;     // "SAVE", "SAVED" once done, "—" where runs are not kept
    engine::Asset<engine::Sprite> onSprite;
    engine::Asset<engine::Sprite> offSprite;

    void Start() override;

    /// Shows the panel with the switches as saved.
    void Open();
    /// Hides the panel.
    void Close();
    /// Turns the sound effects off or back on (saved at once).
    void ToggleSound();
    /// Turns the music off or back on (saved at once; the lobby's loop stops or starts).
    void ToggleMusic();
    /// Saves the current run's recording (the page downloads it as a .jsonl file, to send with a bug).
    void SaveRun();
    /// The switches show the saved settings.
    void Refresh();

private:
    /// Turns one setting over, saves it, and lets the music follow.
    void Flip(const char* key);
};

}  // namespace game
