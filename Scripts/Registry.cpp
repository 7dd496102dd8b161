// SPDX-License-Identifier: MIT
#include "Scripts/Registry.h"

#include "Scripts/CampaignRules.h"
#include "Scripts/attacks/BeeBullet.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/shared/ButtonPulse.h"
#include "Scripts/shared/CenteredRow.h"
#include "Scripts/shared/CoinBar.h"
#include "Scripts/battle/CardDeckAnimator.h"
#include "Scripts/lobby/CardDetails.h"
#include "Scripts/shared/CardKeys.h"
#include "Scripts/attacks/CardSO.h"
#include "Scripts/battle/CardSlot.h"
#include "Scripts/enemies/DamageText.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/enemies/EnemyHealthBar.h"
#include "Scripts/enemies/EnemySO.h"
#include "Scripts/lobby/ArenaRoad.h"
#include "Scripts/lobby/DailyReward.h"
#include "Scripts/battle/GameManager.h"
#include "Scripts/battle/HeroPower.h"
#include "Scripts/attacks/HeroSO.h"
#include "Scripts/attacks/HeroSummary.h"
#include "Scripts/shared/HeroSpriteUpdater.h"
#include "Scripts/lobby/LeaderboardManager.h"
#include "Scripts/battle/Level.h"
#include "Scripts/battle/LevelManager.h"
#include "Scripts/lobby/LoadingScene.h"
#include "Scripts/lobby/ArenaProgress.h"
#include "Scripts/lobby/CardShop.h"
#include "Scripts/lobby/LobbyManager.h"
#include "Scripts/lobby/LobbyMessages.h"
#include "Scripts/lobby/PageNotices.h"
#include "Scripts/battle/RockBedManager.h"
#include "Scripts/battle/RoguelikeManager.h"
#include "Scripts/lobby/SettingsPanel.h"
#include "Scripts/shared/SoundManager.h"
#include "Scripts/lobby/TutorialManager.h"
#include "Scripts/lobby/UICard.h"
#include "Scripts/battle/UIManager.h"
#include "Scripts/battle/Wave.h"
#include "Scripts/attacks/AttackKinds.h"
#include "engine/core/Registry.h"
#include "engine/ui/ButtonMethods.h"

namespace game {

// Fills the registry with enumerations, records, asset files and components, while button handlers
// go into engine::ButtonMethods instead of r. The quoted names are independent of the C++
// identifiers: renaming a class leaves its registered name unchanged, and changing a string breaks
// whatever looks the type up by the old one.
void RegisterGameTypes(engine::TypeRegistry& r) {
    using DeckType = CardDeckAnimator::DeckType;
    // The attack types by the names their attack files register (Scripts/attacks/).
    std::vector<std::pair<std::string, AttackType>> attackNames;
    // Takes the names from the registered attack kinds, so a new attack needs no line here: the
    // arrow rain, for example, contributes "Samurai_ArrowRain" with its AttackType value. A kind
    // absent from All() gets no name.
    for (const AttackKind* kind : AttackKinds::All()) attackNames.emplace_back(kind->name, kind->type);
    // The list is moved from, so attackNames must not be read after this call.
    r.RegisterEnum<AttackType>("AttackType", std::move(attackNames));
    // The option type decides which target an option draws its picture from:
    // RoguelikeOption::GetArtwork uses targetHero for NewHero and targetCard for the other kinds,
    // unless an override is set.
    r.RegisterEnum<OptionType>("OptionType", {{"UpgradeCard", OptionType::UpgradeCard},
                                              {"ReduceCooldown", OptionType::ReduceCooldown},
                                              {"NewHero", OptionType::NewHero},
                                              {"HealthUp", OptionType::HealthUp}});
    // The same three spellings are compared as plain strings in UIManager::OnOfferedCardClicked
    // and used as hero names in LobbyManager, so a rename has to be made in each place.
    r.RegisterEnum<DeckType>("DeckType",
                             {{"Inventor", DeckType::Inventor}, {"Wizard", DeckType::Wizard}, {"Samurai", DeckType::Samurai}});
    r.RegisterEnum<SoundType>("SoundType", SoundTypeNames());

    // Records.
    r.RegisterRecord<CardSO>("CardSO");
    // Records that are also data assets are registered twice, here under the type name and below
    // with a short asset kind and a file name; HeroSO, for instance, is also "hero" in
    // heroes.json.
    r.RegisterRecord<HeroSO>("HeroSO");
    r.RegisterRecord<HeroPowerSO>("HeroPowerSO");
    // EnemySO's Check searches the enemy template for an EnemyBehaviour, which is registered as a
    // component further down.
    r.RegisterRecord<EnemySO>("EnemySO");
    // EnemyCount's Check rejects a negative count but accepts 0, so an entry may add no units to
    // Wave::DeclaredCount.
    r.RegisterRecord<EnemyCount>("EnemyCount");
    r.RegisterRecord<RoguelikeOption>("RoguelikeOption");
    r.RegisterRecord<Wave>("Wave");
    r.RegisterRecord<Level>("Level");
    r.RegisterRecord<LevelSet>("LevelSet");
    // Element type of LobbyManager's cardPrefKeys field, which its Describe exposes as a list.
    r.RegisterRecord<CardKeyList>("CardKeyList");
    // This and IntRange are nested types registered under their short names, without the enclosing
    // class.
    r.RegisterRecord<SoundManager::SoundData>("SoundData");
    r.RegisterRecord<EnemyBehaviour::IntRange>("IntRange");
    r.RegisterRecord<LeaderboardItem>("LeaderboardItem");
    r.RegisterRecord<LeaderboardData>("LeaderboardData");
    r.RegisterRecord<TutorialStepTarget>("TutorialStepTarget");
    r.RegisterRecord<ChestKind>("ChestKind");

    // Data assets, in the order they are read (cards before the heroes that list them).
    r.RegisterAssetFile<CardSO>("card", "cards.json");
    // Rules across the files, once all of them have loaded.
    r.AddDataCheck(CheckCampaignAgainstArenas);
    // Powers keep a place ahead of heroes, as cards do, since the files are read in this order.
    r.RegisterAssetFile<HeroPowerSO>("power", "powers.json");
    r.RegisterAssetFile<HeroSO>("hero", "heroes.json");
    r.RegisterAssetFile<EnemySO>("enemy", "enemies.json");
    // Read last, after the cards, heroes and enemies that wave options and enemy counts refer to.
    // LevelSet::Check refuses a file without any level.
    r.RegisterAssetFile<LevelSet>("levels", "levels.json");

    // Components.
    r.RegisterComponent<LoadingScene>("LoadingScene");
    r.RegisterComponent<ButtonPulse>("ButtonPulse");
    r.RegisterComponent<PageNotices>("PageNotices");
    r.RegisterComponent<CenteredRow>("CenteredRow");
    // Takes its levels from a LevelSet asset when none are authored on the component.
    r.RegisterComponent<LevelManager>("LevelManager");
    r.RegisterComponent<LobbyManager>("LobbyManager");
    r.RegisterComponent<CardShop>("CardShop");
    r.RegisterComponent<ArenaProgress>("ArenaProgress");
    r.RegisterComponent<LobbyMessages>("LobbyMessages");
    r.RegisterComponent<LeaderboardManager>("LeaderboardManager");
    r.RegisterComponent<CardDeckAnimator>("CardDeckAnimator");
    r.RegisterComponent<CardSlot>("CardSlot");
    r.RegisterComponent<Bullet>("Bullet");
    r.RegisterComponent<BeeBullet>("BeeBullet");
    r.RegisterComponent<SoundManager>("SoundManager");
    r.RegisterComponent<EnemyBehaviour>("EnemyBehaviour");
    r.RegisterComponent<EnemyHealthBar>("EnemyHealthBar");
    r.RegisterComponent<UIManager>("UIManager");
    r.RegisterComponent<DamageText>("DamageText");
    r.RegisterComponent<RockBedManager>("RockBedManager");
    // The battle.
    r.RegisterComponent<GameManager>("GameManager");
    r.RegisterComponent<RoguelikeManager>("RoguelikeManager");
    r.RegisterComponent<HeroPower>("HeroPower");
    r.RegisterComponent<HeroSummary>("HeroSummary");
    r.RegisterComponent<HeroSpriteUpdater>("HeroSpriteUpdater");
    r.RegisterComponent<CoinBar>("CoinBar");
    // Binds a button's method name to a member function. The compiler checks the member pointer
    // but not the string, so a misspelt name still builds.
    engine::ButtonMethods::Register<UIManager>("RestartGame", &UIManager::RestartGame);
    engine::ButtonMethods::Register<UIManager>("OnClickContinue", &UIManager::OnClickContinue);
    engine::ButtonMethods::Register<UIManager>("OnClickGemContinue", &UIManager::OnClickGemContinue);
    engine::ButtonMethods::Register<GameManager>("PauseBattle", &GameManager::PauseBattle);
    engine::ButtonMethods::Register<GameManager>("ResumeBattle", &GameManager::ResumeBattle);
    engine::ButtonMethods::Register<GameManager>("GiveUpBattle", &GameManager::GiveUpBattle);
    engine::ButtonMethods::Register<GameManager>("ToggleBattleSpeed", &GameManager::ToggleBattleSpeed);
    // SettingsPanel and CardDetails have their methods bound before their components are
    // registered below, while UIManager and GameManager go the other way round; the two kinds of
    // call go to different registries.
    engine::ButtonMethods::Register<SettingsPanel>("Open", &SettingsPanel::Open);
    engine::ButtonMethods::Register<SettingsPanel>("Close", &SettingsPanel::Close);
    engine::ButtonMethods::Register<SettingsPanel>("ToggleSound", &SettingsPanel::ToggleSound);
    engine::ButtonMethods::Register<SettingsPanel>("ToggleMusic", &SettingsPanel::ToggleMusic);
    engine::ButtonMethods::Register<SettingsPanel>("SaveRun", &SettingsPanel::SaveRun);
    // "Close" is bound for SettingsPanel too; the template argument is what tells the two bindings
    // apart.
    engine::ButtonMethods::Register<CardDetails>("Close", &CardDetails::Close);
    // The lobby.
    r.RegisterComponent<UICard>("UICard");
    r.RegisterComponent<SettingsPanel>("SettingsPanel");
    r.RegisterComponent<CardDetails>("CardDetails");
    r.RegisterComponent<TutorialManager>("TutorialManager");
    r.RegisterComponent<DailyReward>("DailyReward");
    r.RegisterComponent<ArenaRoad>("ArenaRoad");
    // LobbyManager and ArenaProgress were registered as components with the first group above, so
    // only their button methods are left to add here.
    engine::ButtonMethods::Register<LobbyManager>("ShowBattle", &LobbyManager::ShowBattle);
    engine::ButtonMethods::Register<LobbyManager>("ShowRanking", &LobbyManager::ShowRanking);
    engine::ButtonMethods::Register<LobbyManager>("ShowHeroes", &LobbyManager::ShowHeroes);
    engine::ButtonMethods::Register<LobbyManager>("ShowHeroPage", &LobbyManager::ShowHeroPage);
    engine::ButtonMethods::Register<ArenaProgress>("OnClickStartButton", &ArenaProgress::OnClickStartButton);
    engine::ButtonMethods::Register<ArenaProgress>("OnClickPlay", &ArenaProgress::OnClickPlay);
    engine::ButtonMethods::Register<ArenaProgress>("OnClickResetProgress", &ArenaProgress::OnClickResetProgress);
    engine::ButtonMethods::Register<ArenaProgress>("OnClickAdvanceMatch", &ArenaProgress::OnClickAdvanceMatch);
    engine::ButtonMethods::Register<TutorialManager>("GetSamuraiCard", &TutorialManager::GetSamuraiCard);
}

}  // namespace game
