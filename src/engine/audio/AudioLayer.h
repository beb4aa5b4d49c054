#pragma once

// The audio layer: sound sources (SoundSource) playing SoundClips through a
// mixer's groups (Mixer, MixerGroup), into a null or SDL2 backend.
// Units: seconds, samples at 48000 Hz, volumes from 0 to 1 on sources and in
// decibels on mixer parameters.
// Ownership: one AudioSystem per runtime, created after it; it owns its
// backend. Threads: main thread only; sources move on at the end of each
// frame and the SDL2 backend is fed mixed samples from the main thread.
// Internals: AudioBackend's implementations.
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/MixerGroup.h"
#include "engine/audio/SoundSource.h"
