#pragma once

// The asset layer: bundles opened and their assets loaded asynchronously
// (AssetBundle, its requests, BundleManifest, BundleCache), the asset types
// (Texture and Sprite in pixels, Material, TextFile, SoundClip in seconds and
// samples) and "bundle@asset" addresses in documents.
// Ownership: one AssetSystem per runtime, created after it; bundles own the
// assets loaded from them, and unloading the system frees both.
// Threads: reads, unzips and decodes run on its loading thread; results and
// callbacks reach the main thread at the start of a later frame.
// Internals: BundleArchive, BundleIndex, ZipReader, ZipWriter, WorkerThread,
// AssetDecoder, PixelBuffer.
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleCreateRequest.h"
#include "engine/assets/AssetBundleRequest.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/AssetSystem.h"
#include "engine/assets/AssetType.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Image.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sound.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextFile.h"
#include "engine/assets/Texture.h"
