#include "engine/render/Sprite.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "engine/core/Fields.h"
#include "engine/data/Assets.h"
#include "engine/data/Loader.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

bool SafeName(const std::string& name) {
    // Names come from data files: keep them inside the art folder.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    return true;
}

Vec2 SvgSize(const std::string& file) {
    std::ifstream in(file);
    std::string head(2048, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    std::smatch m;
    float w = 0, h = 0;
    static const std::regex wre(R"re(<svg[^>]*\swidth="([0-9.]+))re"), hre(R"re(<svg[^>]*\sheight="([0-9.]+))re"),
        vb(R"re(viewBox="\s*[-0-9.]+[ ,]+[-0-9.]+[ ,]+([0-9.]+)[ ,]+([0-9.]+))re");
    if (std::regex_search(head, m, wre)) w = std::stof(m[1]);
    if (std::regex_search(head, m, hre)) h = std::stof(m[1]);
    if ((w <= 0 || h <= 0) && std::regex_search(head, m, vb)) {
        w = std::stof(m[1]);
        h = std::stof(m[2]);
    }
    if (w <= 0 || h <= 0) w = h = 100;
    return {w, h};
}

Vec2 PngSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char b[24] = {};
    in.read(reinterpret_cast<char*>(b), 24);
    if (in.gcount() < 24) return {100, 100};
    auto be = [&](int o) { return float((b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]); };
    return {be(16), be(20)};
}

}  // namespace

void RegisterSpriteKind(AssetDb& assets, const std::string& dataDir) {
    auto& kind = assets.DeclareKind<Sprite>("sprite");
    auto store = std::make_shared<std::vector<std::unique_ptr<Sprite>>>();
    assets.Keep(store);
    std::string art = (fs::path(dataDir) / "art").string();
    kind.resolver = [store, art](const std::string& name) -> void* {
        if (!SafeName(name)) return nullptr;
        for (const char* ext : {".svg", ".png"}) {
            fs::path p = fs::path(art) / (name + ext);
            std::error_code ec;
            if (!fs::is_regular_file(p, ec)) continue;
            auto s = std::make_unique<Sprite>();
            s->image = name;
            s->file = p.string();
            s->pixelSize = std::string(ext) == ".svg" ? SvgSize(s->file) : PngSize(s->file);
            s->size = s->pixelSize / kPixelsPerUnit;
            store->push_back(std::move(s));
            return store->back().get();
        }
        return nullptr;
    };
}

void RegisterResources(AssetDb& assets, const std::string& dataDir) {
    fs::path file = fs::path(dataDir) / "resources.json";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return;
    std::string display = file.string();
    nlohmann::json j = ReadJsonFile(display, display);
    if (!j.is_object()) throw DataError(display, "", "an object from resource path to \"sprite:name\"");
    assets.DeclareKind<Sprite>("resource");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string prefix = "sprite:";
        if (!it.value().is_string() || it.value().get<std::string>().rfind(prefix, 0) != 0)
            throw DataError(display, "/" + it.key(), "a sprite reference \"sprite:name\"");
        std::string name = it.value().get<std::string>().substr(prefix.size());
        void* s = assets.FindRaw("sprite", name);
        if (!s) throw DataError(display, "/" + it.key(), "an existing sprite (\"" + name + "\" was not found)");
        assets.AddUnowned("resource", it.key(), s);
    }
}

const Sprite* LoadSpriteResource(const AssetDb& assets, const std::string& resourcePath) {
    return assets.Find<Sprite>("resource", resourcePath);
}

}  // namespace engine
