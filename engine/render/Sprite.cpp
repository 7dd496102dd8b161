// SPDX-License-Identifier: MIT
#include "engine/render/Sprite.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"
#include "engine/core/Assets.h"
#include "engine/core/JsonFile.h"
#include "engine/render/ImageHeader.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// Connects art files to the asset database: a resolver turns sprite names into Sprites, and
// resource paths become aliases of them. SafeName filters names before the resolver looks for a
// file, reads its header for the size and stores the Sprite. CheckArtFiles goes through the art
// folder on its own and throws at the first bad file. RegisterSpriteKind must run before
// RegisterResources, which looks up each entry as a sprite.
bool SafeName(const std::string& name) {
    // Names come from data files: keep them inside the art folder.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    return true;
}

}  // namespace

void RegisterSpriteKind(AssetDb& assets, const std::string& dataDir) {
    auto& kind = assets.DeclareKind<Sprite>("sprite");
    // Each Sprite has its own allocation, so pointers already handed out stay valid when the
    // vector grows. The resolver shares ownership of the store.
    auto store = std::make_shared<std::vector<std::unique_ptr<Sprite>>>();
    assets.Keep(store);
    std::string art = (fs::path(dataDir) / "art").string();
    kind.resolver = [store, art](const std::string& name) -> void* {
        if (!SafeName(name)) return nullptr;
        for (const char* ext : {".svg", ".png"}) {
            fs::path p = fs::path(art) / (name + ext);
            std::error_code ec;
            // With an error_code a failed check does not throw; it counts as not found and the
            // next extension is tried.
            if (!fs::is_regular_file(p, ec)) continue;
            auto s = std::make_unique<Sprite>();
            s->image = name;
            s->file = p.string();
            // Checked at start-up (CheckArtFiles); a file changed since then falls back to 100 x 100.
            ImageHeader header = ReadImageHeader(s->file);
            s->pixelSize = header.ok ? Vec2{header.width, header.height} : Vec2{100, 100};
            // A 400 x 200 picture becomes 2 x 1 world units.
            s->size = s->pixelSize / kPixelsPerUnit;
            store->push_back(std::move(s));
            return store->back().get();
        }
        return nullptr;
    };
}

void CheckArtFiles(const std::string& dataDir) {
    fs::path art = fs::path(dataDir) / "art";
    for (const char* ext : {".svg", ".png"})
        for (auto& f : DataFiles(art.string(), ext, true, art.string())) {
            ImageHeader h = ReadImageHeader(f.string());
            if (!h.ok) throw DataError(f.string(), h.place, h.expected);
            if (std::string_view(ext) != ".svg") continue;
            // The whole body too: one that cannot be drawn, or would take seconds to, stops the start.
            std::error_code ec;
            const auto size = fs::file_size(f, ec);
            // Checked before reading, so an oversized file is not loaded into memory. When the
            // size cannot be told, the body check alone decides.
            if (!ec && size > kMaxSvgBytes)
                throw DataError(f.string(), "/", "an SVG of at most " + std::to_string(kMaxSvgBytes >> 10) + " KB");
            std::ifstream in(f, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (HeaderCheck body = CheckSvgBody(text); !body.ok) throw DataError(f.string(), body.place, body.expected);
        }
}

void RegisterResources(AssetDb& assets, const std::string& dataDir) {
    fs::path file = fs::path(dataDir) / "resources.json";
    std::error_code ec;
    // The file is optional: without it no aliases are added.
    if (!fs::is_regular_file(file, ec)) return;
    std::string display = file.string();
    nlohmann::json j = ReadJsonFile(display, display);
    if (!j.is_object()) throw DataError(display, "", "an object from resource path to \"sprite:name\"");
    assets.DeclareKind<Sprite>("resource");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string prefix = "sprite:";
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        if (!it.value().is_string() || it.value().get<std::string>().rfind(prefix, 0) != 0)
            throw DataError(display, "/" + it.key(), "a sprite reference \"sprite:name\"");
        std::string name = it.value().get<std::string>().substr(prefix.size());
        // Resolved now, so an alias to a missing picture stops loading with its key in the error.
        void* s = assets.FindRaw("sprite", name);
        if (!s) throw DataError(display, "/" + it.key(), "an existing sprite (\"" + name + "\" was not found)");
        // The alias borrows the pointer; the sprite store still owns the Sprite.
        assets.AddUnowned("resource", it.key(), s);
    }
}

const Sprite* LoadSpriteResource(const AssetDb& assets, const std::string& resourcePath) {
    return assets.Find<Sprite>("resource", resourcePath);
}

}  // namespace engine
