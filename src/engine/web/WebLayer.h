#pragma once

// The web layer: HTTP requests on libcurl (WebRequest, WebForm) with their
// download handlers (buffer, texture, asset bundle) and limits.
// Units: bytes, seconds for timeouts.
// Ownership: one WebSystem per runtime, created after it; a request is
// shared by its caller and the client until it completes.
// Threads: transfers run on the client's thread; their results reach the main
// thread at the start of a frame, so an awaiting routine resumes in the frame
// its request completed.
// Internals: Transfer, UrlEscape.
#include "engine/web/DownloadHandler.h"
#include "engine/web/DownloadHandlerAssetBundle.h"
#include "engine/web/DownloadHandlerBuffer.h"
#include "engine/web/DownloadHandlerTexture.h"
#include "engine/web/WebClient.h"
#include "engine/web/WebForm.h"
#include "engine/web/WebLimits.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebSettings.h"
#include "engine/web/WebSystem.h"
