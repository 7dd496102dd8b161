// SPDX-License-Identifier: MIT
#include "Scripts/lobby/SettingsPanel.h"

#include "Scripts/shared/PopPanel.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/input/Replay.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

// Shows the saved sound and music settings as switch pictures and labels, and offers to save the
// run's recording. The preferences are the only store: a toggle goes through Flip, which writes
// the setting, and Refresh then redraws every row from what was saved. The panel keeps no copy of
// a setting that could go stale.
void SettingsPanel::Describe(engine::FieldTable& t) {
    t.Add("board", &SettingsPanel::board);
    t.Add("soundSwitch", &SettingsPanel::soundSwitch);
    t.Add("soundLabel", &SettingsPanel::soundLabel);
    t.Add("musicSwitch", &SettingsPanel::musicSwitch);
    t.Add("musicLabel", &SettingsPanel::musicLabel);
    t.Add("saveRunButton", &SettingsPanel::saveRunButton);
    t.Add("saveRunLabel", &SettingsPanel::saveRunLabel);
    t.Add("onSprite", &SettingsPanel::onSprite);
    t.Add("offSprite", &SettingsPanel::offSprite);
}

void SettingsPanel::Start() { Refresh(); }

void SettingsPanel::Refresh() {
    auto show = [this](engine::Image* picture, engine::Text* label, bool on) {
        if (picture) picture->sprite = on ? onSprite : offSprite;
        if (label) label->text = on ? "ON" : "OFF";
    };
    show(soundSwitch.get(), soundLabel.get(), SoundManager::SettingOn(runtime(), SoundManager::PrefSoundOn));
    show(musicSwitch.get(), musicLabel.get(), SoundManager::SettingOn(runtime(), SoundManager::PrefMusicOn));
    // The row shows on every platform (the screen is the same everywhere); only the page keeps runs to save.
    const bool kept = runtime().Get<engine::RunRecordingSaver>() != nullptr;
    // The button can be pressed only where a RunRecordingSaver is provided; elsewhere the row
    // stays but is dead.
    if (engine::Button* b = saveRunButton.get()) b->interactable = kept;
    if (engine::Text* label = saveRunLabel.get()) label->text = kept ? "SAVE" : "\u2014";
}

void SettingsPanel::SaveRun() {
    const engine::RunRecordingSaver* saver = runtime().Get<engine::RunRecordingSaver>();
    // A provided saver may still have no save function, so both are checked before the call.
    if (!saver || !saver->save) return;
    const bool saved = saver->save();
    // "SAVED" lasts until the next Refresh, so reopening the panel or flipping a switch brings
    // "SAVE" back.
    if (engine::Text* label = saveRunLabel.get()) label->text = saved ? "SAVED" : "SAVE";
}

void SettingsPanel::Open() {
    Refresh();
    PopPanel::Show(*this, board.get());
}

void SettingsPanel::Close() { PopPanel::Hide(*this, board.get()); }

void SettingsPanel::ToggleSound() { Flip(SoundManager::PrefSoundOn); }

void SettingsPanel::ToggleMusic() { Flip(SoundManager::PrefMusicOn); }

void SettingsPanel::Flip(const char* key) {
    auto& p = runtime().prefs();
    // SettingOn gives the present state and its opposite is stored: on writes 0, off writes 1.
    // This must come before ApplyMusic and the click, which should meet the new value.
    p.SetInt(key, SoundManager::SettingOn(runtime(), key) ? 0 : 1);
    p.Save();
    // The music follows its switch at once; an effect switched back on is heard at once.
    if (SoundManager* sm = SoundManager::Instance(runtime())) sm->ApplyMusic();
    SoundManager::PlayThrough(runtime(), SoundType::Click);
    Refresh();
}

}  // namespace game
