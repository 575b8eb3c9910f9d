#pragma once
// The art kit: shapes the engine draws itself, named "kit:NAME" wherever a sprite path goes
// (Image.sprite, SpriteRenderer.sprite). Nothing is loaded from disk. Shapes are white (and
// greys) on transparent pixels so the element's colour tints them; shadows and outlines are
// dark, so they stay dark under any tint. Pure functions: any thread.
//
//   kit:round           a disc
//   kit:knob            a round knob with a soft drop shadow and a rim
//   kit:play, kit:pause, kit:replay   icons
//   kit:hand            a hand pointing up, outlined, for hints
//   kit:panel           a rounded rectangle, drawn sliced (its corners keep their shape)
//   kit:button          a raised rounded button with a darker lip under it, sliced
//   kit:button-pressed  the same button pushed down onto its lip, sliced
//   kit:shadow          a soft rounded shadow, sliced
#include "engine/render/Renderer.h"

#include <span>
#include <string_view>

namespace Engine {

// Texture pixels kept unstretched at each edge when a shape is drawn sliced; all 0: not sliced.
struct SliceBorder {
    int left = 0, top = 0, right = 0, bottom = 0;
    explicit operator bool() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
};

namespace ArtKit {

constexpr std::string_view PREFIX = "kit:";

bool IsKitPath(std::string_view path);
// Whether the shape is drawn sliced (sized by its corner radius).
bool IsSliced(std::string_view name);
// Every shape's name, without the prefix.
std::span<const std::string_view> Names();
// Draws shape `name` ("knob", or "kit:knob") about `pixels` pixels across (a sliced shape: its
// corner radius). False for a name the kit does not have.
bool Draw(std::string_view name, int pixels, PixelImage& out, SliceBorder& slice);

} // namespace ArtKit
} // namespace Engine
