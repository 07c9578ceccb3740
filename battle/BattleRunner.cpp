// The headless battle runner.
#include "battle/BattleRunner.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

#include "battle/BattleManager.h"
#include "battle/BattleNPCData.h"
#include "battle/BattlePlanningHudScene.h"
#include "battle/BattleRosterSnapshot.h"
#include "battle/BattleWarrior.h"
#include "battle/BattlefieldScene.h"
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/RelationShipData.h"
#include "campaign/UnitClassSO.h"
#include "core/EventBusService.h"
#include "core/PersistentId.h"
#include "core/SingletonService.h"
#include "core/UpdateManagerSCRIPT.h"
#include "core/WorldSaveContext.h"
#include "core/ui/GameSkin.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/audio/Audio.h"
#include "engine/math/Random.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/Physics2DRaycaster.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"

namespace vask {

namespace {

// Turns a JSON description of two armies into a fought battle and a JSON result.
// RunBattleRunnerMain reads the arguments and the text, ParseBattleRunInput checks the text into
// stacks, and RunBattle drives a BattleSession through start, planning and combat in fixed steps.
// The session works on process-wide state (engine, event bus, singletons, clock, data folder), so
// one session must be gone before the next is made. Armies live in garrisons under the two ids
// below: the constructor fills them, Start takes the rosters from them and the survivors are read
// back from them.
constexpr const char* PlayerGarrisonId = "Player";
constexpr const char* EnemyGarrisonId = "runner.enemy";
// Soldiers of one stack, and of one side in all: each waiting soldier keeps a slot in the battle's
// reserve, so a side past this would only run out of memory.
constexpr long long MaxSoldiersPerSide = 100000;

// The match is exact, so "knight" does not find Knight. An unknown name gives nullopt, which
// ReadSide turns into an error.
std::optional<UnitClass> ClassByName(const std::string& name) {
    for (UnitClass c : AllUnitClasses)
        if (UnitClassName(c) == name) return c;
    return std::nullopt;
}

// Every branch taken must be one the class's unit data has at that level; the game would otherwise
// warn on every stat it reads and fight with the stack unchanged.
bool CheckUpgradeBranches(const BattleRunStack& stack, const std::string& where, std::string& error) {
    // Parsing runs before a session has made the GameManager, so the class data is loaded directly
    // here and not asked of the manager as MakeStack does.
    const UnitClassSO* unitClass = UnitClassSO::LoadForClass(stack.unitClass);
    if (!unitClass) {
        error = where + ": the unit data of class " + std::string(UnitClassName(stack.unitClass)) +
                " could not be read";
        return false;
    }
    // The position in the list is the level slot and the value is the branch taken there. With
    // [-1, 0], slot 0 is skipped and slot 1 must exist and have a branch 0.
    for (size_t level = 0; level < stack.upgrades.size(); ++level) {
        int branch = stack.upgrades[level];
        // A negative entry means no upgrade and is accepted even past the class's last level, so a
        // list padded with -1 passes.
        if (branch < 0) continue;
        // The list may be longer than classLevels, and an entry within it may be empty. Both cases
        // leave data null and end in the "no such level" error.
        const auto* data = level < unitClass->classLevels.size() && unitClass->classLevels[level]
                               ? &*unitClass->classLevels[level]
                               : nullptr;
        if (!data || !data->Branch(branch)) {
            error = where + ": class " + std::string(UnitClassName(stack.unitClass)) + " has no upgrade branch " +
                    std::to_string(branch) + " at level slot " + std::to_string(level) + " (it has " +
                    (data ? std::to_string(data->levelUpgrades.size()) + " there" : std::string("no such level")) +
                    ")";
            return false;
        }
    }
    return true;
}

// Appends to out as it goes and stops at the first bad stack, naming it by position, such as
// player[2]. On failure out may already hold the earlier stacks, so the caller has to throw it
// away, as ParseBattleRunInput does.
bool ReadSide(const Json& root, const char* key, std::vector<BattleRunStack>& out, std::string& error) {
    auto it = root.find(key);
    if (it == root.end() || !it->is_array()) {
        error = std::string("\"") + key + "\" must be a list of stacks";
        return false;
    }
    int index = 0;
    long long total = 0;
    for (const Json& s : *it) {
        std::string where = std::string(key) + "[" + std::to_string(index++) + "]";
        if (!s.is_object()) {
            error = where + " must be an object";
            return false;
        }
        auto cls = s.find("class");
        if (cls == s.end() || !cls->is_string()) {
            error = where + " needs a \"class\" name";
            return false;
        }
        auto c = ClassByName(cls->get<std::string>());
        if (!c) {
            error = where + ": unknown class \"" + cls->get<std::string>() +
                    "\" (Warrior, Knight, Cavalry, Archer or Pikeman)";
            return false;
        }
        auto count = s.find("count");
        // The type test comes first because reading a non-number as one would throw. The range is
        // tested as long long, so the later narrowing to int cannot change the value. A count of 0
        // is valid here; MakeGarrison leaves such stacks out.
        if (count == s.end() || !count->is_number_integer() || count->get<long long>() < 0 ||
            count->get<long long>() > MaxSoldiersPerSide) {
            error = where + " needs a whole \"count\" from 0 to " + std::to_string(MaxSoldiersPerSide);
            return false;
        }
        BattleRunStack stack{*c, count->get<int>(), {}};
        // The list is optional and may be shorter than the slot count; MakeStack leaves the slots
        // it does not name as they were.
        if (auto up = s.find("upgrades"); up != s.end()) {
            if (!up->is_array() || up->size() > static_cast<size_t>(GarrisonUnit::UpgradeSlotCount)) {
                error = where + ": \"upgrades\" must be a list of at most 12 branch numbers";
                return false;
            }
            for (const Json& v : *up) {
                // Read wide first: a number past int's range would otherwise wrap into a real branch.
                if (!v.is_number_integer() || v.get<long long>() < -1 ||
                    v.get<long long>() > std::numeric_limits<int>::max()) {
                    error = where + ": \"upgrades\" holds branch numbers of -1 or more";
                    return false;
                }
                stack.upgrades.push_back(v.get<int>());
            }
            if (!CheckUpgradeBranches(stack, where, error)) return false;
        }
        // Stacks that pass singly can still be too many together: two of 60000 give 120000 and are
        // refused. Checking after each addition also keeps the sum far from overflow.
        total += stack.count;
        if (total > MaxSoldiersPerSide) {
            error = std::string("\"") + key + "\" holds more than " + std::to_string(MaxSoldiersPerSide) +
                    " soldiers in all, the most a side may have";
            return false;
        }
        out.push_back(std::move(stack));
    }
    return true;
}

// Writes the same keys that ReadSide reads, so a reported side has the form of a side in a battle
// file.
Json StacksJson(const std::vector<BattleRunStack>& stacks) {
    Json list = Json::array();
    for (const auto& s : stacks) {
        Json j = Json::object();
        j["class"] = std::string(UnitClassName(s.unitClass));
        j["count"] = s.count;
        bool upgraded = false;
        // Branch 0 is a real upgrade, hence the test for 0 or more. A list holding nothing but -1
        // is left out of the output.
        for (int v : s.upgrades) upgraded |= v >= 0;
        if (upgraded) j["upgrades"] = s.upgrades;
        list.push_back(j);
    }
    return list;
}

// The battlefield camera the runner stands in for the map's camera controller.
class RunnerBattleCamera final : public Component, public IBattleCameraController {
public:
    // Set by BattleSession after the component is added; while it is null, zoom requests do
    // nothing.
    Camera* camera = nullptr;
    void SetFollowPlayerWhileMoving(bool) override {}
    void ConfineToBattlefield() override {}
    // Moves at once and ignores the second argument. The present z is kept, since p has only x and
    // y and the camera must stay in front of the field.
    void ForceChangeCameraPos(Vector2 p, float) override {
        Vector3 now = transform().position();
        transform().SetPosition({p.x, p.y, now.z});
    }
    void ForceChangeCameraZoom(float size, float) override {
        if (camera) camera->orthographicSize = size;
    }
    void SetPanEnabled(bool) override {}
    void RestorePrevCameraState() override {}
    void OnDestroy() override {
        // Clears the global pointer only if it still names this object, so a controller registered
        // later is not dropped and no dangling pointer stays behind.
        if (IBattleCameraController::Current() == this) IBattleCameraController::Current() = nullptr;
    }
};

GarrisonUnitPtr MakeStack(const BattleRunStack& s) {
    auto u = std::make_shared<GarrisonUnit>();
    u->unitCount = s.count;
    u->unitClassEnum = s.unitClass;
    // Without a current GameManager the stack gets no class data, so the manager has to exist
    // before any garrison is made.
    u->unitClass = GameManager::Current() ? GameManager::Current()->GetUnitClassSO(s.unitClass) : nullptr;
    // Stops at the shorter of the two lists, so neither is indexed past its end.
    for (size_t i = 0; i < s.upgrades.size() && i < u->unitUpgrades->size(); ++i) (*u->unitUpgrades)[i] = s.upgrades[i];
    return u;
}

Garrison* MakeGarrison(const std::string& id, const std::vector<BattleRunStack>& stacks) {
    // Created inactive so that the id and the units are in place before SetActive brings the
    // components to life.
    GameObject* go = GameObject::CreateInactive("Garrison " + id);
    go->AddComponent<PersistentId>()->generatedId = id;
    auto* g = go->AddComponent<Garrison>();
    for (const auto& s : stacks)
        if (s.count > 0) g->garrisonUnits.Add(MakeStack(s));
    go->SetActive(true);
    return g;
}

// Gives an empty list both when the army is wiped out and when the manager or garrison is gone, so
// it tells something only while the session lives.
std::vector<BattleRunStack> StacksLeft(const std::string& id) {
    std::vector<BattleRunStack> out;
    GameManager* gm = GameManager::Current();
    Garrison* g = gm ? gm->GetGarrison(id) : nullptr;
    if (!g) return out;
    for (const auto& u : g->GetGarrisonUnits())
        if (u && u->unitCount > 0)
            out.push_back({u->unitClassEnum, u->unitCount, u->unitUpgrades ? *u->unitUpgrades : std::vector<int>{}});
    return out;
}

// A private data folder for the campaign manager's files, removed afterwards.
class ScratchDataFolder {
public:
    ScratchDataFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "vask-battle-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer.
        char* made = ::mkdtemp(templ.data());
        _path = made ? made : templ;
        _previous = Files::DataFolder();
        Files::SetDataFolder(_path);
        Prefs::Reload();
    }
    ~ScratchDataFolder() {
        // The earlier folder and its preferences come back before the scratch files are deleted,
        // so nothing points at the folder while it is removed. The error_code form keeps a failed
        // removal from throwing out of the destructor.
        Files::SetDataFolder(_previous);
        Prefs::Reload();
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }

private:
    std::string _path, _previous;
};

}  // namespace

std::string BattleRunResult::ToJson() const {
    Json j = Json::object();
    // victory counts only once finished is set; an unfinished battle is never reported as a
    // defeat. The other fields, such as error and windowClosed, stay out of the JSON and reach the
    // user through stderr.
    j["outcome"] = finished ? (victory ? "Victory" : "Defeat") : "Unfinished";
    // Rounds to thousandths: 12.3456 becomes 12345.6, then 12346, then 12.346.
    j["gameSeconds"] = std::round(gameSeconds * 1000.0) / 1000.0;
    j["fixedSteps"] = fixedSteps;
    j["player"] = StacksJson(playerLeft);
    j["enemy"] = StacksJson(enemyLeft);
    return j.dump();
}

std::optional<BattleRunInput> ParseBattleRunInput(const std::string& text, std::string& error) {
    // With exceptions turned off, bad text comes back as a discarded value, which the next test
    // catches.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "the battle file is not valid JSON";
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = "the battle file must hold one object with \"seed\", \"player\" and \"enemy\"";
        return std::nullopt;
    }
    BattleRunInput input;
    auto seed = root.find("seed");
    if (seed == root.end() || !seed->is_number_integer()) {
        error = "\"seed\" must be a whole number";
        return std::nullopt;
    }
    input.seed = static_cast<int>(seed->get<long long>());
    if (!ReadSide(root, "player", input.player, error) || !ReadSide(root, "enemy", input.enemy, error))
        return std::nullopt;
    // Empty lists and counts of 0 pass ReadSide, so the soldiers are summed again to make sure
    // that each side has someone to fight.
    auto total = [](const std::vector<BattleRunStack>& side) {
        long long n = 0;
        for (const auto& s : side) n += s.count;
        return n;
    };
    if (total(input.player) <= 0 || total(input.enemy) <= 0) {
        error = "both \"player\" and \"enemy\" need at least one soldier";
        return std::nullopt;
    }
    return input;
}

// The header only declares this type, which lets the folder class stay private to this source
// file.
struct BattleSession::Scratch {
    ScratchDataFolder folder;
};

// The scratch folder is made in the initializer list, so the data folder is already switched when
// the body starts the engine and the campaign manager. As a member it is destroyed after the
// destructor's body, when the engine has been reset.
BattleSession::BattleSession(const BattleRunInput& input) : _scratch(std::make_unique<Scratch>()) {
    Engine::Reset();
    EventBusService::ClearAllHandlers();
    SingletonService::ResetCurrent();
    WorldSaveContext::Reset();
    SingletonService::Initialize();

    // The game draws from the shared unseeded source and the tick count; the runner alone pins them.
    Random::Shared().Seed(static_cast<uint64_t>(static_cast<uint32_t>(input.seed)) * 0x9E3779B97F4A7C15ULL + 1);
    // Seed 7 puts the clock 7 ms after the epoch. Going through uint32_t makes a negative seed a
    // large positive offset: -1 gives 4294967295 ms, not a time before the epoch. The destructor
    // returns to the system clock.
    WallClock::Set(WallClock::UnixEpochTicks + static_cast<int64_t>(static_cast<uint32_t>(input.seed)) *
                                                   WallClock::TicksPerMillisecond);

    // The game's layers and collision matrix, as the app applies them at start-up.
    ProjectSettings::LoadAndApply();
    GameObject* loop = GameObject::CreateInactive("UpdateManager");
    loop->AddComponent<UpdateManagerSCRIPT>()->Initialize();
    loop->SetActive(true);
    NPCData::BattleNPCData::SetCurrent(NPCData::BattleNPCData::LoadPackaged());
    Relationships::RelationShipData::SetCurrent(Relationships::RelationShipData::LoadPackaged());

    GameObject* gmObject = GameObject::CreateInactive("GameManager");
    gmObject->AddComponent<GameManager>();
    gmObject->SetActive(true);
    // Steps the manager once before the garrisons are made, because MakeStack takes its class data
    // from the current GameManager.
    Engine::Step(Time::FixedDeltaTime);
    MakeGarrison(PlayerGarrisonId, input.player);
    MakeGarrison(EnemyGarrisonId, input.enemy);

    GameObject* cameraObject = GameObject::Create("BattleCamera");
    cameraObject->tag = "MainCamera";
    cameraObject->transform().SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->backgroundColor = {0.12f, 0.14f, 0.12f, 1};
    cameraObject->AddComponent<Physics2DRaycaster>();  // taps and clicks reach the soldiers
    UiFactory::CreateEventSystem();
    auto* cameraController = cameraObject->AddComponent<RunnerBattleCamera>();
    cameraController->camera = camera;
    // Registered before BuildBattlefield, so the battlefield is built with a camera controller
    // already current.
    IBattleCameraController::Current() = cameraController;

    _manager = BuildBattlefield();
    // The handler holds this session's address, so it must be cleared before the session dies.
    // Both flags are set before onEnded runs, so the callback already sees ended() as true. Every
    // outcome but Victory leaves victory false.
    EventBusService::BattleEnd.Add(_manager, [this](const BattleResult& r) {
        _ended = true;
        _victory = r.outcome == BattleOutcome::Victory;
        if (onEnded) onEnded();
    });
    Engine::Step(Time::FixedDeltaTime);  // garrisons register, the controller starts
}

BattleSession::~BattleSession() {
    // Handlers go first so that nothing torn down by Engine::Reset can call back into this
    // half-destroyed session.
    EventBusService::ClearAllHandlers();
    Engine::Reset();
    IBattleCameraController::Current() = nullptr;
    SingletonService::ResetCurrent();
    WallClock::UseSystemClock();
}

void BattleSession::EnablePlanning() {
    Input::Install();
    InstallGameSkin();
    Canvas* canvas = UiFactory::CreateCanvas("BattleHud");
    BuildBattlePlanningHud(_manager, canvas->rectTransform());
    // One step lets the new canvas and HUD come up before the battle starts.
    Engine::Step(Time::FixedDeltaTime);
}

bool BattleSession::Start() {
    // The rosters are taken from the garrisons at this call, so it relies on the garrisons that
    // the constructor made and stepped.
    return _manager->StartBattle(BattleRosterSnapshot::FromGarrisonDeployable(PlayerGarrisonId),
                                 BattleRosterSnapshot::FromGarrisonDeployable(EnemyGarrisonId), PlayerGarrisonId,
                                 EnemyGarrisonId, 0);
}

void BattleSession::RunPlanning() {
    // Any one condition ends the wait: with a cap of 40, an army of 30 stops it when the reserve
    // is empty, and an army of 200 when 40 are active. RunBattle repeats this loop with its own
    // frame, which also handles the window.
    while (!_ended && _manager->RemainingEnemyReserveCount() > 0 &&
           _manager->ActiveEnemyCount() < _manager->ActiveEnemyCap())
        Frame();
}

void BattleSession::BeginCombat() { _manager->BeginCombat(); }

// The step length never depends on wall time, so a slow machine fights the same battle as a fast
// one.
void BattleSession::Frame() { Engine::Step(Time::FixedDeltaTime); }

std::vector<BattleRunStack> BattleSession::PlayerLeft() const { return StacksLeft(PlayerGarrisonId); }
std::vector<BattleRunStack> BattleSession::EnemyLeft() const { return StacksLeft(EnemyGarrisonId); }

BattleRunResult RunBattle(const BattleRunInput& input, const BattleRunOptions& options) {
    BattleRunResult result;
    BattleSession session(input);
    if (options.watch) Input::Install();
    // Placing soldiers needs a window and input, so plan without watch has no effect.
    bool planning = options.plan && options.watch;
    if (planning) session.EnablePlanning();
    if (!session.Start()) {
        result.error = "the battle could not start (see the log above)";
        return result;
    }
    // The constructor and EnablePlanning have already stepped the engine, so game time is counted
    // from here and not from zero.
    double startTime = Time::time();
    long long steps = 0;
    auto elapsed = [&] { return Time::time() - startTime; };
    // Shared by the three places that can take the picture; whichever does so clears it, so the
    // file is written once.
    bool shotPending = !options.screenshotPath.empty();
    // The step that ends the battle clears the field before it draws, so a shot still pending then
    // takes the frame on screen: the last one that shows the battle.
    session.onEnded = [&] {
        if (!shotPending || !Graphics::hasWindow()) return;
        Log::Warning("vask-battle: the battle ended after {:.2f} s, before --at; the last frame is written instead",
                     elapsed());
        result.screenshotWritten = Graphics::SaveScreenshot(options.screenshotPath);
        shotPending = false;
    };
    bool open = true;
    uint64_t lastFrame = 0;
    auto frame = [&] {
        // With neither a watcher nor a pending picture, SDL events are not polled. A quit event
        // only clears open: the current frame is still finished and the loops stop after it.
        if (options.watch || shotPending) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                PlatformEvents::Dispatch(e);  // taps and clicks reach the input module
                if (e.type == SDL_QUIT) open = false;
            }
        }
        session.Frame();
        ++steps;
        if (Graphics::hasWindow()) Graphics::Present();
        // The small margin absorbs rounding in the summed steps: at 0.9999999 s, a picture asked
        // for at 1 s is taken now and not one step later. A time of 0 takes the first frame.
        if (shotPending && elapsed() + 1e-6 >= options.screenshotAtSeconds) {
            result.screenshotWritten = Graphics::SaveScreenshot(options.screenshotPath);
            shotPending = false;
        }
        if (options.watch) {
            // Real time: each frame holds until its 0.02 s have passed.
            uint64_t now = SDL_GetPerformanceCounter();
            // Time is measured from the end of the previous wait, so it covers this frame's work.
            // After 6.5 ms of work 13.5 ms remain, cut to a delay of 13 ms. The first frame has no
            // earlier mark and waits the full step; a late frame does not wait.
            double spent = lastFrame ? static_cast<double>(now - lastFrame) / SDL_GetPerformanceFrequency() : 0;
            if (spent < Time::FixedDeltaTime) SDL_Delay(static_cast<Uint32>((Time::FixedDeltaTime - spent) * 1000));
            lastFrame = SDL_GetPerformanceCounter();
        }
    };
    // Planning: the enemy marches in by batches until its cap or roster is used up.
    BattleManager* bm = session.manager();
    while (open && !session.ended() && bm->RemainingEnemyReserveCount() > 0 &&
           bm->ActiveEnemyCount() < bm->ActiveEnemyCap())
        frame();
    // The player places soldiers and presses Play; else the whole army enters with combat.
    while (planning && open && !session.ended() && !bm->IsCombatActive()) frame();
    if (open) session.BeginCombat();
    while (open && !session.ended() && elapsed() < options.maxGameSeconds) frame();
    // The callback refers to locals declared after session, which are destroyed before it, so it
    // is dropped before they go.
    session.onEnded = nullptr;
    // If the window is closed in the very frame that decides the battle, both finished and
    // windowClosed are true, and the outcome is reported as decided.
    result.finished = session.ended();
    result.windowClosed = !open;
    result.victory = session.victory();
    result.gameSeconds = elapsed();
    result.fixedSteps = steps;
    if (shotPending && Graphics::hasWindow()) {
        Log::Warning("vask-battle: the battle stopped after {:.2f} s, before --at; the last frame is written instead",
                     result.gameSeconds);
        result.screenshotWritten = Graphics::SaveScreenshot(options.screenshotPath);
    }
    // The survivors are read while session is alive; its destructor takes the garrisons away.
    result.playerLeft = session.PlayerLeft();
    result.enemyLeft = session.EnemyLeft();
    return result;
}

std::string UnfinishedBattleMessage(const BattleRunResult& result, const BattleRunOptions& options) {
    char text[160];
    // A closed window takes precedence, since the time limit was then not what stopped the battle.
    if (result.windowClosed)
        std::snprintf(text, sizeof text, "the window was closed after %.2f s of game time, before the battle was decided",
                      result.gameSeconds);
    else
        std::snprintf(text, sizeof text, "the battle was not decided within %.0f s of game time",
                      options.maxGameSeconds);
    return text;
}

// Returns 0 for a decided battle, won or lost, and for --help; 1 when the battle cannot run, stays
// undecided or its picture is not written; 2 for bad arguments or input.
int RunBattleRunnerMain(int argc, char** argv) {
    const char* usage =
        "usage: vask-battle FILE|- [--watch [--plan]] [--screenshot SHOT.png --at SECONDS]\n"
        "FILE holds {\"seed\": 7, \"player\": [{\"class\": \"Knight\", \"count\": 120}], \"enemy\": [...]}\n";
    std::string file, shot;
    bool watch = false, plan = false;
    std::optional<float> at;
    // Options may come in any order. An option whose value is missing at the end falls through to
    // the unknown-argument error, as does a second file name.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--watch") watch = true;
        else if (a == "--plan") plan = true;
        else if (a == "--screenshot" && i + 1 < argc) shot = argv[++i];
        else if (a == "--at" && i + 1 < argc) {
            char* end = nullptr;
            float v = std::strtof(argv[++i], &end);
            // Text left after the number, as in "5s", is refused. The negated comparison also
            // catches NaN, which v < 0 would let through.
            if (!end || *end || !(v >= 0)) {
                std::fprintf(stderr, "vask-battle: --at needs a number of seconds of 0 or more\n%s", usage);
                return 2;
            }
            at = v;
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (file.empty() && (a == "-" || a[0] != '-')) file = a;
        else {
            std::fprintf(stderr, "vask-battle: unknown argument '%s'\n%s", a.c_str(), usage);
            return 2;
        }
    }
    if (file.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (at && shot.empty()) {
        std::fprintf(stderr, "vask-battle: --at goes with --screenshot\n%s", usage);
        return 2;
    }
    std::string text;
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        auto read = Files::ReadText(file);
        if (!read) {
            std::fprintf(stderr, "vask-battle: cannot read the battle file '%s'\n", file.c_str());
            return 2;
        }
        text = *read;
    }
    std::string error;
    auto input = ParseBattleRunInput(text, error);
    if (!input) {
        std::fprintf(stderr, "vask-battle: %s: %s\n", file == "-" ? "stdin" : file.c_str(), error.c_str());
        return 2;
    }
    Log::SetConsoleLevel(LogLevel::Warning);
    BattleRunOptions options;
    options.watch = watch;
    options.plan = plan;
    options.screenshotPath = shot;
    // --screenshot without --at means 0 seconds, the first frame.
    options.screenshotAtSeconds = at.value_or(0);
    // A picture needs something drawn, so --screenshot opens a window even without --watch.
    bool window = watch || !shot.empty();
    if (window) {
        if (!Graphics::OpenWindow({"Vask battle", 1280, 720, true, watch})) return 1;
    } else {
        Graphics::UseNullRenderer();
    }
    // Sound is off in every mode, watched battles included.
    Audio::UseNullBackend();
    BattleRunResult result = RunBattle(*input, options);
    int code = 0;
    if (!result.error.empty()) {
        std::fprintf(stderr, "vask-battle: %s\n", result.error.c_str());
        code = 1;
    } else {
        // Only the JSON goes to stdout and complaints go to stderr, so the output can be piped. An
        // unfinished battle prints its JSON too, along with exit code 1.
        std::printf("%s\n", result.ToJson().c_str());
        if (!result.finished) {
            std::fprintf(stderr, "vask-battle: %s\n", UnfinishedBattleMessage(result, options).c_str());
            code = 1;
        }
        if (!shot.empty() && !result.screenshotWritten) {
            std::fprintf(stderr, "vask-battle: the screenshot %s could not be written\n", shot.c_str());
            code = 1;
        }
    }
    // The session ended inside RunBattle, so the scene is gone before graphics and audio shut
    // down.
    if (window) Graphics::Close();
    Audio::Shutdown();
    SDL_Quit();
    return code;
}

}  // namespace vask
