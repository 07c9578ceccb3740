// The territory overlay on tiny maps: texture size and scale, the nearest-seed partition, border
// bands and their colours, the cached repaint, the one-frame rebuild, the zoom fade and the
// diplomacy look; and a conquest on a real map repainting it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "campaign/ConquestService.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementController.h"
#include "campaign/WorldSettlementLayoutSO.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "core/EventBusService.h"
#include "core/WorldSaveContext.h"
#include "engine/math/Random.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapManager.h"
#include "map/MapTile.h"
#include "map/SettlementTemplates.h"
#include "map/TerritoryOverlayRenderer.h"
#include "map/TileSO.h"

namespace vask {
namespace {

using Relationships::OwnerType;
using Relationships::RelationshipType;

// Red is in the lowest byte and alpha in the highest, so shifting a pixel right by 24 leaves its
// alpha. The tests below use that to check opacity alone.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
// Without a palette: magenta fills, blue player borders, red enemy borders, darkened magenta otherwise.
constexpr uint32_t MagentaFill = Rgba(255, 0, 255, 61);
constexpr uint32_t PlayerBorder = Rgba(0, 0, 255, 204);
constexpr uint32_t EnemyBorder = Rgba(255, 0, 0, 204);
// The fill's channels times 0.45: 255 x 0.45 = 114.75, which rounds to 115. The alpha is the
// border's own and not the fill's.
constexpr uint32_t DarkBorder = Rgba(115, 0, 115, 204);

class ScriptedProvider : public ITerritoryOverlayDataProvider {
public:
    // Tests edit this list in place. The overlay sees the edit when it next collects seeds, on a
    // rebuild or a repaint.
    std::vector<TerritoryOverlaySeed> seeds;
    bool TryCollectSeeds(const MapManager*, std::vector<TerritoryOverlaySeed>& out) override {
        // Replaces whatever the caller's list held. An empty result reports failure, which the
        // overlay answers by clearing itself.
        out = seeds;
        return !out.empty();
    }
};

class TerritoryOverlayTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        // The events and the current palette are shared by the whole process, so leftovers of
        // another test are dropped. This has to come before the map is made, because the tests
        // rely on the handlers that the overlay adds for itself. Without a palette the fixed
        // magenta colours apply.
        EventBusService::ClearAllHandlers();
        WorldSaveContext::ActiveWorldChanged.Clear();
        Relationships::RelationShipData::SetCurrent(nullptr);
        plains.type = TileType::Plains;
        plainsTile.tileData = &plains;
        noneData.type = TileType::None;
        noneTile.tileData = &noneData;

        // Built inactive so that the layer and the map's grid list are in place before the map
        // manager wakes up on activation.
        GameObject* go = GameObject::CreateInactive("Map");
        Grid* grid = GameObject::Create("Grid", &go->transform())->AddComponent<Grid>();
        layer = grid->CreateLayer("Land");
        map = go->AddComponent<MapManager>();
        map->grids.push_back(grid);
        go->SetActive(true);
        overlay = map->TerritoryOverlay();
        overlay->boundaryWobbleStrengthCells = 0;  // straight borders, so pixels can be named
        overlay->SetDataProvider(&provider);
    }
    void TearDown() override {
        EventBusService::ClearAllHandlers();
        test::EngineTest::TearDown();
    }

    void FillStrip(int cellsW, int cellsH) {
        // Cleared first because a smaller strip painted over a larger one would otherwise keep the
        // larger cell box, and with it the larger texture.
        layer->ClearAllTiles();
        layer->FillBlock(BoundsInt(0, 0, 0, cellsW, cellsH, 1), &plainsTile);
    }
    void Seed(const std::string& id, float x, float y, OwnerType owner, RelationshipType rel) {
        provider.seeds.emplace_back(id, Vector3{x, y, 0}, owner, rel);
    }
    // Pixels are stored row by row with row 0 at the bottom, the same direction as the cells, so
    // cell (cx, cy) starts at pixel (cx x scale, cy x scale) when the box begins at cell (0, 0).
    uint32_t Pixel(int x, int y) const {
        return overlay->pixels()[static_cast<size_t>(y) * overlay->texture()->width() + x];
    }
    // For rebuilds that must give a picture. The assertion ends only this helper and not the
    // calling test, and a test that expects no picture calls RebuildNow directly.
    void Rebuild() {
        overlay->RebuildNow();
        ASSERT_TRUE(overlay->texture());
    }

    TileSO plains, noneData;
    MapTile plainsTile{"plains"}, noneTile{"nothing"};
    Tilemap* layer = nullptr;
    MapManager* map = nullptr;
    TerritoryOverlayRenderer* overlay = nullptr;
    ScriptedProvider provider;
};

TEST_F(TerritoryOverlayTest, TextureSizeAndScaleFollowTheCellBox) {
    struct Case {
        // The scale starts from the setting, held between 1 and 8 here (12 gives 8, 0 gives 1),
        // and shrinks when the texture would get too large: 400 cells at 6 would be 2400 wide, so
        // it drops to 5 and 2000. It cannot go below 1, so 3000 cells stay 3000 pixels wide.
        int cellsW, cellsH, pixelsPerCell, scale, width, height;
    } cases[] = {
        {300, 200, 6, 6, 1800, 1200}, {400, 200, 6, 5, 2000, 1000}, {10, 10, 12, 8, 80, 80},
        {10, 10, 0, 1, 10, 10},       {3000, 2, 6, 1, 3000, 2},     {5, 3, 6, 6, 30, 18},
    };
    Seed("a", 1, 1, OwnerType::Centerals, RelationshipType::Neutral);
    for (const Case& c : cases) {
        // Two corner cells make the box.
        layer->ClearAllTiles();
        layer->SetTile({0, 0, 0}, &plainsTile);
        layer->SetTile({c.cellsW - 1, c.cellsH - 1, 0}, &plainsTile);
        overlay->pixelsPerCell = c.pixelsPerCell;
        Rebuild();
        EXPECT_EQ(overlay->cacheScale(), c.scale) << c.cellsW << "x" << c.cellsH;
        EXPECT_EQ(overlay->texture()->width(), c.width);
        EXPECT_EQ(overlay->texture()->height(), c.height);
        ASSERT_TRUE(overlay->sprite());
        // With as many pixels per unit as pixels per cell, one cell covers one unit of the sprite,
        // whatever the scale.
        EXPECT_FLOAT_EQ(overlay->sprite()->pixelsPerUnit(), static_cast<float>(c.scale));
        // At one pixel per cell the texture is sampled without smoothing; from two pixels on it is
        // bilinear.
        EXPECT_EQ(overlay->texture()->filterMode(), c.scale > 1 ? FilterMode::Bilinear : FilterMode::Point);
        EXPECT_EQ(overlay->spriteRenderer()->sprite, overlay->sprite());
    }
}

// 12 x 6 cells at 2 and 8 x 4 cells at 3 both need 24 x 12 pixels, so the texture's size alone
// cannot tell whether the sprite still fits. Kept at 2 pixels per unit, the old sprite would
// spread the 8 cells over 12 units.
TEST_F(TerritoryOverlayTest, TheSameTextureSizeAtAnotherScaleGetsASpriteOfThatScale) {
    Seed("a", 1, 1, OwnerType::Centerals, RelationshipType::Neutral);
    FillStrip(12, 6);
    overlay->pixelsPerCell = 2;
    Rebuild();
    std::shared_ptr<Texture> first = overlay->texture();
    EXPECT_EQ(first->width(), 24);

    FillStrip(8, 4);
    overlay->pixelsPerCell = 3;
    Rebuild();
    EXPECT_EQ(overlay->texture(), first);  // 24 x 12 again: the texture is kept
    EXPECT_FLOAT_EQ(overlay->sprite()->pixelsPerUnit(), 3);
    // Each cell lies under its pixels: the sprite spans the 8 x 4 box.
    EXPECT_FLOAT_EQ(overlay->sprite()->size().x, 8);
    EXPECT_FLOAT_EQ(overlay->sprite()->size().y, 4);
}

TEST_F(TerritoryOverlayTest, BorderThicknessIsClampedToHalfTheScale) {
    struct Case {
        int setting, scale, thickness;
    } cases[] = {{2, 6, 2}, {2, 2, 1}, {2, 3, 1}, {0, 6, 1}, {5, 6, 3}, {2, 1, 1}, {4, 8, 4}};
    // Half the scale is a whole-number division, so scale 3 allows 1. The lower limit of 1 wins
    // over it: at scale 1 half is 0, yet the border is still one pixel.
    for (const Case& c : cases) {
        overlay->borderThicknessPixels = c.setting;
        EXPECT_EQ(overlay->BorderThickness(c.scale), c.thickness) << c.setting << " at " << c.scale;
    }
}

TEST_F(TerritoryOverlayTest, BordersRunBetweenOwnersInEachSidesColour) {
    // Eight cells in a row at scale 6; the seeds split them into four pairs of cells.
    FillStrip(8, 1);
    // Seeds at 1, 3, 5 and 7 meet halfway, at x = 2, 4 and 6, which are pixels 12, 24 and 36. The
    // default thickness of 2 makes pixels 10 and 11 border on one side of the first line and 12
    // and 13 on the other.
    Seed("player", 1, 0.5f, OwnerType::Player, RelationshipType::Player);
    Seed("enemy", 3, 0.5f, OwnerType::Centerals, RelationshipType::Enemy);
    Seed("neutral", 5, 0.5f, OwnerType::Leftens, RelationshipType::Neutral);
    Seed("ownerless", 7, 0.5f, OwnerType::None, RelationshipType::None);
    Rebuild();
    ASSERT_EQ(overlay->texture()->width(), 48);
    const int y = 3;
    EXPECT_EQ(Pixel(5, y), MagentaFill);
    EXPECT_EQ(Pixel(9, y), MagentaFill);
    EXPECT_EQ(Pixel(10, y), PlayerBorder);  // two pixels deep on each side
    EXPECT_EQ(Pixel(11, y), PlayerBorder);
    EXPECT_EQ(Pixel(12, y), EnemyBorder);
    EXPECT_EQ(Pixel(13, y), EnemyBorder);
    EXPECT_EQ(Pixel(14, y), MagentaFill);
    EXPECT_EQ(Pixel(23, y), EnemyBorder);
    EXPECT_EQ(Pixel(24, y), DarkBorder);
    EXPECT_EQ(Pixel(25, y), DarkBorder);
    // No border towards the ownerless settlement, whose area is transparent.
    EXPECT_EQ(Pixel(35, y), MagentaFill);
    EXPECT_EQ(Pixel(36, y), 0u);
    EXPECT_EQ(Pixel(47, y), 0u);
    // The texture holds what was painted.
    EXPECT_EQ(overlay->texture()->GetPixel32(10, y), PlayerBorder);

    // The enemy's town goes to the player: that border disappears on a repaint, without a rebuild.
    int rebuilds = overlay->fullRebuildCount();
    // Only the owner and the relationship change. Ids, order and positions stay, so the stored
    // nearest seed of each pixel still holds and new colours are enough.
    provider.seeds[1].ownerType = OwnerType::Player;
    provider.seeds[1].relationshipType = RelationshipType::Player;
    ASSERT_TRUE(overlay->TryRepaintFromInfluenceCache());
    EXPECT_EQ(overlay->fullRebuildCount(), rebuilds);
    EXPECT_EQ(Pixel(11, y), MagentaFill);
    EXPECT_EQ(Pixel(12, y), MagentaFill);
    // This pixel faces the neutral town, so it remains a border, now in the player's colour.
    // Pixels 11 and 12 lie between two areas of the same owner and go back to fill.
    EXPECT_EQ(Pixel(23, y), PlayerBorder);
}

TEST_F(TerritoryOverlayTest, WithAPaletteFillsAndBordersTakeItsColours) {
    const Relationships::RelationShipData* palette = Relationships::RelationShipData::LoadPackaged();
    ASSERT_NE(palette, nullptr);
    Relationships::RelationShipData::SetCurrent(palette);
    // Turns a palette colour into packed bytes with the channels clamped and rounded to the
    // nearest step. The alpha is passed in because the overlay uses its own alpha and not the
    // palette's.
    auto bytes = [](Color c, uint32_t alpha) {
        auto b = [](float v) { return static_cast<uint32_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255)); };
        return Rgba(b(c.r), b(c.g), b(c.b), alpha);
    };
    Color player = palette->GetOwnerColor(OwnerType::Player);
    Color sands = palette->GetOwnerColor(OwnerType::Sands);
    Color enemy = palette->GetRelationshipColor(RelationshipType::Enemy);
    EXPECT_EQ(overlay->GetFillColor(OwnerType::Sands), bytes(sands, 61));
    uint32_t playerFill = overlay->GetFillColor(OwnerType::Player);
    EXPECT_EQ(overlay->GetBorderColorForOwner(OwnerType::Player, RelationshipType::Player, playerFill), bytes(player, 204));
    uint32_t sandsFill = overlay->GetFillColor(OwnerType::Sands);
    EXPECT_EQ(overlay->GetBorderColorForOwner(OwnerType::Sands, RelationshipType::Enemy, sandsFill), bytes(enemy, 204));
    // Built from the bytes of the fill and not from the palette colour, because the border method
    // is given only the packed fill. Starting from the unrounded colour could differ by one step.
    Color dark{(sandsFill & 0xff) / 255.0f * 0.45f, ((sandsFill >> 8) & 0xff) / 255.0f * 0.45f,
               ((sandsFill >> 16) & 0xff) / 255.0f * 0.45f, 1};
    EXPECT_EQ(overlay->GetBorderColorForOwner(OwnerType::Sands, RelationshipType::Ally, sandsFill), bytes(dark, 204));
    EXPECT_EQ(overlay->GetFillColor(OwnerType::None), 0u);
    // A fill of 0 means nothing is drawn there, and that outranks the player's border colour.
    EXPECT_EQ(overlay->GetBorderColorForOwner(OwnerType::Player, RelationshipType::Player, 0), 0u);
    Relationships::RelationShipData::SetCurrent(nullptr);
}

TEST_F(TerritoryOverlayTest, NonTerritoryCellsAndATransparentFillDrawNothing) {
    FillStrip(4, 1);
    // The cell still counts towards the box, so the texture stays 4 x 6 = 24 pixels wide. The
    // first seed stands on this very cell and still claims the land next to it.
    layer->SetTile({0, 0, 0}, &noneTile);
    Seed("a", 0.5f, 0.5f, OwnerType::Centerals, RelationshipType::Neutral);
    Seed("b", 3.5f, 0.5f, OwnerType::Sands, RelationshipType::Enemy);
    Rebuild();
    EXPECT_EQ(Pixel(2, 2), 0u);  // the None cell
    // An index of -1 marks a pixel that belongs to no seed. The position is row 2, column 2 of the
    // 24 pixel wide texture.
    EXPECT_EQ(overlay->seedIndices()[2 * 24 + 2], -1);
    EXPECT_EQ(Pixel(8, 2), MagentaFill);

    // A transparent fill gives transparent borders too.
    overlay->fillAlpha = 0;
    Rebuild();
    for (uint32_t p : overlay->pixels()) ASSERT_EQ(p >> 24, 0u);
}

TEST_F(TerritoryOverlayTest, EquidistantPixelsGoToTheEarlierSeed) {
    FillStrip(2, 1);
    overlay->pixelsPerCell = 1;
    Seed("left", 0, 0.5f, OwnerType::Centerals, RelationshipType::Neutral);
    Seed("right", 2, 0.5f, OwnerType::Sands, RelationshipType::Neutral);
    Rebuild();
    // The point is 1 unit from both seeds, so the order in the list decides. Swapping the seeds
    // below swaps the winner.
    EXPECT_EQ(overlay->FindNearestSeedIndex({1, 0.5f, 0}), 0);
    EXPECT_EQ(overlay->FindNearestSeed({1, 5, 7}).settlementId, "left");
    std::swap(provider.seeds[0], provider.seeds[1]);
    Rebuild();
    EXPECT_EQ(overlay->FindNearestSeed({1, 0.5f, 0}).settlementId, "right");

    provider.seeds.clear();
    overlay->RebuildNow();
    // With no seeds the search still returns a value: an ownerless seed with an empty id at the
    // position that was asked for. FindNearestSeed can therefore be called without checking for
    // seeds first.
    TerritoryOverlaySeed none = overlay->FindNearestSeed({4, 5, 6});
    EXPECT_EQ(none.settlementId, "");
    EXPECT_EQ(none.worldPosition, (Vector3{4, 5, 6}));
    EXPECT_EQ(none.ownerType, OwnerType::None);
    // No seeds: the overlay is cleared.
    EXPECT_FALSE(overlay->spriteRenderer()->sprite);
    EXPECT_FALSE(overlay->hasInfluenceCache());
}

TEST_F(TerritoryOverlayTest, WobbledBordersStillRepaintExactlyAsARebuild) {
    overlay->boundaryWobbleStrengthCells = 0.35f;
    FillStrip(20, 12);
    Seed("a", 3, 3, OwnerType::Centerals, RelationshipType::Neutral);
    Seed("b", 15, 4, OwnerType::Sands, RelationshipType::Enemy);
    Seed("c", 9, 10, OwnerType::Player, RelationshipType::Player);
    Seed("d", 17, 10, OwnerType::None, RelationshipType::None);
    Rebuild();
    EXPECT_EQ(overlay->GetWobbledSeedSamplePosition({2, 3, 4}).z, 4);
    EXPECT_NE(overlay->GetWobbledSeedSamplePosition({2, 3, 4}).x, 2);

    provider.seeds[0].ownerType = OwnerType::Player;
    // This town had no owner, so its area was transparent. It can be filled on a repaint only
    // because the cache holds the nearest seed for ownerless areas too.
    provider.seeds[3].ownerType = OwnerType::Tundras;
    provider.seeds[3].relationshipType = RelationshipType::Ally;
    ASSERT_TRUE(overlay->TryRepaintFromInfluenceCache());
    // Copied before the rebuild paints the same pixels again, so that the two pictures can be
    // compared.
    std::vector<uint32_t> repainted = overlay->pixels();
    overlay->RebuildNow();
    EXPECT_EQ(overlay->pixels(), repainted);
}

TEST_F(TerritoryOverlayTest, EveryPixelGoesToItsNearestWobbledSeedOnHalfUnitCells) {
    // Half-unit cells, as the campaign map has, many seeds (two of them on one spot) and the wobble.
    layer->layoutGrid()->cellSize = {0.5f, 0.5f, 0};
    overlay->boundaryWobbleStrengthCells = 0.35f;
    overlay->pixelsPerCell = 3;
    FillStrip(30, 20);
    // A fixed starting value gives the same seeds on each run. Their range goes one unit past the
    // 15 x 10 unit strip on each side, so seeds outside the box take part too.
    Random rng(11);
    for (int i = 0; i < 40; ++i)
        Seed("s" + std::to_string(i), rng.Range(-1.0f, 16.0f), rng.Range(-1.0f, 11.0f), OwnerType::Centerals,
             RelationshipType::Neutral);
    // The copy gets index 40, right behind the 40 seeds placed above, and ties with seed 5 at each
    // point.
    provider.seeds.push_back(provider.seeds[5]);
    Rebuild();
    const int w = overlay->texture()->width();
    ASSERT_EQ(w, 90);
    int mismatches = 0;
    for (int y = 0; y < overlay->texture()->height(); ++y)
        for (int x = 0; x < w; ++x) {
            Vector3 corner = layer->CellToWorld({x / 3, y / 3, 0});
            // The middle of the pixel, not its corner. For x = 4 the cell is 1 with its corner at
            // 0.5; the pixel is the second of three, so (1 + 0.5) / 3 x 0.5 adds 0.25 and gives
            // 0.75.
            Vector3 world{corner.x + ((x % 3) + 0.5f) / 3 * 0.5f, corner.y + ((y % 3) + 0.5f) / 3 * 0.5f, 0};
            int expected = overlay->FindNearestSeedIndex(overlay->GetWobbledSeedSamplePosition(world));
            mismatches += overlay->seedIndices()[static_cast<size_t>(y) * w + x] != expected;
            ASSERT_NE(expected, 40);  // the copy of seed 5 never wins over it
        }
    EXPECT_EQ(mismatches, 0);
    // The sprite covers the box at half a unit per cell.
    EXPECT_FLOAT_EQ(overlay->transform().localScale().x, 0.5f);
}

// The picture as a plain search paints it: every territory pixel's nearest wobbled seed over the
// whole list, a border where another owner is within the border's reach.
std::vector<uint32_t> PaintByPlainSearch(const TerritoryOverlayRenderer& overlay, const Tilemap& layer,
                                         const std::vector<TerritoryOverlaySeed>& seeds, int cellsW, int cellsH,
                                         int scale) {
    // The caller's box must start at cell (0, 0) and have the size of the texture. Thickness,
    // wobble, nearest seed and colours come from the overlay's own methods, so a mismatch points
    // to the way the overlay assigns pixels or finds borders, not to those methods.
    int w = cellsW * scale, h = cellsH * scale, t = overlay.BorderThickness(scale);
    std::vector<int> seedAt(static_cast<size_t>(w) * h, -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const MapTile* tile = layer.GetTile<MapTile>({x / scale, y / scale, 0});
            // No tile, a tile without a record and a tile of type None all leave -1, which later
            // gives a transparent pixel.
            if (!tile || !tile->tileData || tile->tileData->type == TileType::None) continue;
            Vector3 corner = layer.CellToWorld({x / scale, y / scale, 0});
            Vector3 size = layer.cellSize();
            Vector3 world{corner.x + ((x % scale) + 0.5f) / scale * size.x,
                          corner.y + ((y % scale) + 0.5f) / scale * size.y, 0};
            seedAt[static_cast<size_t>(y) * w + x] = overlay.FindNearestSeedIndex(overlay.GetWobbledSeedSamplePosition(world));
        }
    std::vector<uint32_t> out(seedAt.size(), 0);
    for (size_t i = 0; i < out.size(); ++i)
        if (seedAt[i] >= 0) out[i] = overlay.GetFillColor(seeds[static_cast<size_t>(seedAt[i])].ownerType);
    // Borders go into a copy, so out keeps the plain fills from which the border colours are
    // derived.
    std::vector<uint32_t> painted = out;
    // Pixels without a seed count as ownerless, so coasts and ownerless towns are treated alike:
    // neither draws a border, nor does a neighbour draw one towards them.
    auto owner = [&](int x, int y) {
        int seed = seedAt[static_cast<size_t>(y) * w + x];
        return seed < 0 ? OwnerType::None : seeds[static_cast<size_t>(seed)].ownerType;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            OwnerType own = owner(x, y);
            if (own == OwnerType::None) continue;
            bool near = false;
            // Looks at a square of 2t + 1 pixels a side, 5 x 5 for a thickness of 2, so corners
            // count as near. The window is cut off at the texture's edges, and the rim of the map
            // draws no border of its own.
            for (int ny = std::max(0, y - t); ny <= std::min(h - 1, y + t); ++ny)
                for (int nx = std::max(0, x - t); nx <= std::min(w - 1, x + t); ++nx)
                    near = near || (owner(nx, ny) != OwnerType::None && owner(nx, ny) != own);
            const TerritoryOverlaySeed& seed = seeds[static_cast<size_t>(seedAt[static_cast<size_t>(y) * w + x])];
            if (near) painted[static_cast<size_t>(y) * w + x] =
                overlay.GetBorderColorForOwner(seed.ownerType, seed.relationshipType, out[static_cast<size_t>(y) * w + x]);
        }
    return painted;
}

TEST_F(TerritoryOverlayTest, EveryPixelIsWhatAPlainSearchPaints) {
    struct Case {
        const char* name;
        float cellSize, wobble;
        int pixelsPerCell, seeds;
        float layerScale = 1;
    };
    // The last case shrinks the layer to 10 x 7 units while its 60 seeds spread over about 44 x
    // 32, so many of them lie far outside the picture and the pixels are much closer together than
    // the seeds.
    for (const Case& c : {Case{"wobbled half-unit cells", 0.5f, 0.35f, 6, 30}, Case{"straight unit cells", 1, 0, 4, 12},
                          Case{"strong wobble, few seeds", 1, 1.2f, 3, 4},
                          Case{"a layer drawn at a quarter size", 1, 0, 4, 60, 0.25f}}) {
        layer->layoutGrid()->cellSize = {c.cellSize, c.cellSize, 0};
        // Both the cell size and this scale carry over from one case to the next, so each case
        // sets them again, including the plain scale of 1.
        layer->transform().SetLocalScale({c.layerScale, c.layerScale, 1});
        overlay->boundaryWobbleStrengthCells = c.wobble;
        overlay->pixelsPerCell = c.pixelsPerCell;
        FillStrip(40, 28);
        // Sea in a band and a hole, so the territory has coasts.
        layer->FillBlock(BoundsInt(0, 10, 0, 14, 3, 1), &noneTile);
        // Empties the cells, while the band above keeps tiles of type None. The two ways to have
        // no territory are both covered.
        layer->FillBlock(BoundsInt(25, 20, 0, 4, 4, 1), nullptr);
        provider.seeds.clear();
        Random rng(5);
        constexpr OwnerType owners[] = {OwnerType::Centerals, OwnerType::Sands, OwnerType::Player, OwnerType::None,
                                        OwnerType::Tundras};
        // Owners repeat every five seeds and enemies every three, so owner and relationship come
        // in varying pairs. Each fourth place of five is ownerless and leaves a transparent area
        // inside the land.
        for (int i = 0; i < c.seeds; ++i)
            Seed("s" + std::to_string(i), rng.Range(-2.0f, 42.0f * c.cellSize), rng.Range(-2.0f, 30.0f * c.cellSize),
                 owners[i % 5], i % 3 == 0 ? RelationshipType::Enemy : RelationshipType::Neutral);
        provider.seeds.push_back(provider.seeds[1]);  // two seeds on one spot
        Rebuild();
        ASSERT_EQ(overlay->texture()->width(), 40 * c.pixelsPerCell) << c.name;
        std::vector<uint32_t> expected =
            PaintByPlainSearch(*overlay, *layer, provider.seeds, 40, 28, overlay->cacheScale());
        std::vector<uint32_t> shown = overlay->pixels();
        size_t mismatches = 0;
        for (size_t i = 0; i < expected.size(); ++i) mismatches += shown[i] != expected[i];
        EXPECT_EQ(mismatches, 0u) << c.name;
    }
}

TEST_F(TerritoryOverlayTest, AChangedSeedListForcesARebuild) {
    FillStrip(6, 2);
    Seed("a", 1, 1, OwnerType::Centerals, RelationshipType::Neutral);
    Seed("b", 5, 1, OwnerType::Sands, RelationshipType::Neutral);
    // The first picture comes from the overlay's own queue here and not from RebuildNow, so the
    // count below already includes it.
    Frames(2);
    int rebuilds = overlay->fullRebuildCount();
    ASSERT_TRUE(overlay->hasInfluenceCache());

    // Same ids in the same order: the ownership event repaints.
    provider.seeds[0].ownerType = OwnerType::Tundras;
    EventBusService::OnSettlementOwnershipChanged.Raise(nullptr);
    Frames(2);
    EXPECT_EQ(overlay->fullRebuildCount(), rebuilds);

    // Reordered, then one more: the repaint refuses and a rebuild follows on the next frame.
    std::swap(provider.seeds[0], provider.seeds[1]);
    // The cache stores positions in the seed list. After the swap, index 0 would name the other
    // town and the areas would take each other's colours, so a changed order of ids has to be
    // refused even though the towns are the same.
    EXPECT_FALSE(overlay->TryRepaintFromInfluenceCache());
    Seed("c", 3, 1, OwnerType::Player, RelationshipType::Player);
    EventBusService::OnSettlementOwnershipChanged.Raise(nullptr);
    // The event has been handled but the count has not moved: the refused repaint only queues the
    // rebuild, which runs in a later frame.
    EXPECT_EQ(overlay->fullRebuildCount(), rebuilds);
    Frames(2);
    EXPECT_EQ(overlay->fullRebuildCount(), rebuilds + 1);
    EXPECT_EQ(overlay->seeds().size(), 3u);
}

TEST_F(TerritoryOverlayTest, SeveralRequestsInOneFrameGiveOneRebuild) {
    FillStrip(4, 4);
    Seed("a", 1, 1, OwnerType::Centerals, RelationshipType::Neutral);
    Frames(2);
    int rebuilds = overlay->fullRebuildCount();
    EventBusService::OnSettlementsStateReloaded.Raise();
    WorldSaveContext::ActiveWorldChanged.Raise();
    EventBusService::OnSettlementsStateReloaded.Raise();
    overlay->QueueRebuild();
    // A request drops the cache at once, so nothing can repaint from the outdated areas while the
    // rebuild is waiting.
    EXPECT_FALSE(overlay->hasInfluenceCache());
    EXPECT_TRUE(overlay->isRebuildPending());
    Frames(3);
    EXPECT_EQ(overlay->fullRebuildCount(), rebuilds + 1);
    EXPECT_TRUE(overlay->hasInfluenceCache());

    // Hidden, nothing is rebuilt; a clear stops a pending rebuild.
    overlay->SetVisible(false);
    overlay->QueueRebuild();
    // A request made while hidden is not kept for later; it leaves nothing pending.
    EXPECT_FALSE(overlay->isRebuildPending());
    overlay->SetVisible(true);
    overlay->ClearOverlay();
    Frames(2);
    EXPECT_EQ(overlay->fullRebuildCount(), rebuilds + 1);
    EXPECT_FALSE(overlay->spriteRenderer()->sprite);
}

TEST_F(TerritoryOverlayTest, TheFadeFollowsTheCameraSize) {
    struct Case {
        // The fade runs from size 11 to size 26 and is held at 0 and 1 outside that range. 18.5 is
        // 7.5 of the 15 units in between, so the alpha is 0.5.
        float size, alpha;
    } cases[] = {{5, 0}, {11, 0}, {18.5f, 0.5f}, {26, 1}, {60, 1}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(overlay->GetCameraFadeAlpha(c.size), c.alpha) << c.size;

    FillStrip(4, 4);
    Seed("a", 1, 1, OwnerType::Centerals, RelationshipType::Neutral);
    Frames(2);
    SpriteRenderer* r = overlay->spriteRenderer();
    EventBusService::OnCameraSizeChanged.Raise(11);
    EXPECT_FLOAT_EQ(overlay->rendererAlpha(), 0);
    // At alpha 0 the renderer is switched off altogether, and a larger camera size has to switch
    // it on again.
    EXPECT_FALSE(r->enabled());
    EventBusService::OnCameraSizeChanged.Raise(18.5f);
    EXPECT_FLOAT_EQ(r->color.a, 0.5f);
    EXPECT_TRUE(r->enabled());
    EXPECT_EQ(r->sortingOrder, -25);

    // Diplomacy: full strength at any size, drawn above other map sprites, stronger colours.
    overlay->SetDiplomacyPresentationMode(true);
    EventBusService::OnCameraSizeChanged.Raise(5);
    EXPECT_FLOAT_EQ(overlay->rendererAlpha(), 1);
    EXPECT_EQ(r->sortingOrder, -20);
    // A single seed makes no borders, so the first pixel is plain fill and its top byte is the
    // fill alpha. Changing the mode repaints it at once, without a frame in between.
    EXPECT_EQ(overlay->pixels()[0] >> 24, 92u);
    overlay->SetDiplomacyPresentationMode(false);
    EXPECT_EQ(r->sortingOrder, -25);
    EXPECT_EQ(overlay->pixels()[0] >> 24, 61u);

    // Other fade settings.
    overlay->fadeStartZoom = overlay->fadeFullyVisibleZoom = 10;
    EXPECT_FLOAT_EQ(overlay->GetCameraFadeAlpha(9.9f), 0);
    EXPECT_FLOAT_EQ(overlay->GetCameraFadeAlpha(10), 1);
    overlay->fadeByCameraZoom = false;
    EXPECT_FLOAT_EQ(overlay->GetCameraFadeAlpha(1), 1);
}

TEST_F(TerritoryOverlayTest, HidingFadesOutOverTimeAndDiplomacyRestoresTheEarlierVisibility) {
    FillStrip(4, 4);
    Seed("a", 1, 1, OwnerType::Centerals, RelationshipType::Neutral);
    Frames(2);
    ASSERT_FLOAT_EQ(overlay->rendererAlpha(), 1);  // no camera: fully shown
    overlay->SetVisible(false);
    // Three frames leave the fade under way and twenty more finish it. The renderer must stay
    // enabled in between, or the overlay would vanish at once.
    Frames(3);
    float midway = overlay->rendererAlpha();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    Frames(20);
    EXPECT_FLOAT_EQ(overlay->rendererAlpha(), 0);
    EXPECT_FALSE(overlay->spriteRenderer()->enabled());
    ASSERT_TRUE(overlay->texture());  // the picture stays

    // Started while hidden, the mode shows the overlay at full strength without a fade. Leaving it
    // brings back the hidden state just as abruptly: no frame runs before the alpha is 0 again.
    overlay->SetDiplomacyPresentationMode(true);
    EXPECT_TRUE(overlay->IsVisible());
    EXPECT_FLOAT_EQ(overlay->rendererAlpha(), 1);
    overlay->SetDiplomacyPresentationMode(false);
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_FLOAT_EQ(overlay->rendererAlpha(), 0);
}

TEST_F(TerritoryOverlayTest, TheMaterialCarriesTheEdgeDistortion) {
    ASSERT_TRUE(overlay->material());
    EXPECT_EQ(overlay->material()->name, "Territory Overlay Material");
    EXPECT_FLOAT_EQ(overlay->material()->GetFloat("_DistortionStrength"), 0.55f);
    EXPECT_FLOAT_EQ(overlay->material()->GetFloat("_NoiseScale"), 28);
    // The renderer has to share this very material, or values set on it would not reach the
    // picture.
    EXPECT_EQ(overlay->spriteRenderer()->sharedMaterial, overlay->material());
}

// The real map: settlements registered with the map, their states in the registry, and a
// conquest through the one entry point.
class TerritoryOverlayConquestTest : public test::SettlementFixture {};

TEST_F(TerritoryOverlayConquestTest, AConquestRepaintsTheOverlayInTheNewOwnersColour) {
    Relationships::RelationShipData::SetCurrent(nullptr);
    SettlementTemplates::RegisterDefaults();
    Install();
    MakeGameManager();
    TileSO plains;
    plains.type = TileType::Plains;
    MapTile tile("plains");
    tile.tileData = &plains;

    GameObject* go = GameObject::CreateInactive("Map");
    Grid* grid = GameObject::Create("Grid", &go->transform())->AddComponent<Grid>();
    grid->CreateLayer("Land")->FillBlock(BoundsInt(0, 0, 0, 12, 4, 1), &tile);
    MapManager* map = go->AddComponent<MapManager>();
    map->grids.push_back(grid);
    go->SetActive(true);
    Frames(1);
    WorldSettlementLayoutSO layout;
    for (int i = 0; i < 3; ++i) {
        WorldSettlementLayoutEntry entry;
        entry.settlementData = defs[static_cast<size_t>(i)].get();
        entry.settlementTemplate = "Settlement_Town";
        // The towns stand at x = 2, 6 and 10, so their areas meet at x = 4 and x = 8, which are
        // pixels 24 and 48 at 6 pixels per cell.
        entry.position = {2.0f + 4 * i, 2, 0};
        layout.entries.push_back(entry);
    }
    map->SpawnSettlements(&layout);
    TerritoryOverlayRenderer* overlay = map->TerritoryOverlay();
    // Set before the rebuild is queued, because the wobble shapes the stored areas; the straight
    // borders are what lets the test name single pixels.
    overlay->boundaryWobbleStrengthCells = 0;
    overlay->QueueRebuild();
    Frames(3);
    ASSERT_TRUE(overlay->hasInfluenceCache());
    ASSERT_EQ(overlay->seeds().size(), 3u);
    int rebuilds = overlay->fullRebuildCount();
    const int w = overlay->texture()->width();
    // Row 12 is the middle of the 24 pixel high picture, level with the towns at y = 2.
    auto at = [&](int x) { return overlay->pixels()[static_cast<size_t>(12) * w + x]; };
    // Beliza (Centerals) and Conquest (Sands) meet at x = 4 cells = pixel 24.
    EXPECT_EQ(at(22), DarkBorder);
    EXPECT_EQ(at(25), DarkBorder);

    ASSERT_TRUE(ConquestService::ChangeSettlementOwner("main.san_conquest", OwnerType::Centerals,
                                                       ConquestReason::DevTools, OwnerType::Centerals));
    // No frame has run since the conquest, so the repaint took place inside the ownership change
    // itself.
    EXPECT_EQ(overlay->fullRebuildCount(), rebuilds);  // repainted at once from the cache
    // Both sides of pixel 24 now belong to Centerals. Borders separate owners and not settlements,
    // so the line between the two towns is gone.
    EXPECT_EQ(at(22), MagentaFill);
    EXPECT_EQ(at(25), MagentaFill);
    EXPECT_EQ(overlay->texture()->GetPixel32(22, 12), MagentaFill);
    // The same owner now meets Skaly (Tundras) at pixel 48.
    EXPECT_EQ(at(47), DarkBorder);
    // Extra frames would run a rebuild that the conquest had queued; the count shows that none was
    // waiting.
    Frames(2);
    EXPECT_EQ(overlay->fullRebuildCount(), rebuilds);
}

}  // namespace
}  // namespace vask
