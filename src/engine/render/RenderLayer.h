#pragma once

// The render layer: cameras (Camera), what draws (SpriteDrawable,
// MeshDrawable, SkinnedMeshDrawable, ParticleDrawable), render targets,
// the software rasteriser, screenshots and the SDL2 window.
// Units: pixels on screen and on targets, world units in the scene, colours
// as four floats from 0 to 1.
// Ownership: one RenderSystem per runtime, created after it; it owns the
// screen image and the pool of temporary targets.
// Threads: main thread; a frame's bands may be shared out to helper threads
// (BandWorkers) that finish before the frame goes on.
// Internals: BandWorkers, DrawList, Rasterizer, RenderContext, PixelTarget.
#include "engine/render/Camera.h"
#include "engine/render/CameraEffect.h"
#include "engine/render/Drawable.h"
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshDrawable.h"
#include "engine/render/MeshHolder.h"
#include "engine/render/ParticleDrawable.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/SpriteDrawable.h"
