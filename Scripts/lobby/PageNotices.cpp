// SPDX-License-Identifier: MIT
#include "Scripts/lobby/PageNotices.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/GameObject.h"
#include "engine/core/HostNotices.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Button.h"

namespace game {

// Keeps two lobby objects in step with the state the host service reports. Start ties a tap on the
// update button to the host and runs Update once, so the objects are right from the start; each
// later Update compares both again.
void PageNotices::Describe(engine::FieldTable& t) {
    t.Add("unsavedNotice", &PageNotices::unsavedNotice);
    t.Add("updateButton", &PageNotices::updateButton);
}

void PageNotices::Start() {
    if (engine::GameObject* go = updateButton.get())
        if (auto* button = go->GetComponent<engine::Button>())
            button->AddListener(*this, [this] {
                // The service is looked up at the tap, and an unset applyNewVersion is skipped.
                if (auto* host = runtime().GetService<engine::HostNotices>(); host && host->applyNewVersion)
                    host->applyNewVersion();
            });
    Update();
}

void PageNotices::Update() {
    const auto* host = runtime().GetService<engine::HostNotices>();
    // Without a host service both flags are false, which hides both objects.
    const bool unsaved = host && !host->progressKept, update = host && host->newVersionReady;
    if (engine::GameObject* go = unsavedNotice.get(); go && go->activeSelf() != unsaved) go->SetActive(unsaved);
    if (engine::GameObject* go = updateButton.get(); go && go->activeSelf() != update) go->SetActive(update);
}

}  // namespace game
