#pragma once

// The engine interface as a validation run sees it: the ValidationHost that gives the run
// its handles, its result's stores and texts, its job's document and names, the error box
// and the progress bar.

class ValidationHost;

namespace qorapi {

// The interface layer's host (one per process).
ValidationHost* engineValidationHost();
// Installs that host unless one is installed already (tests of the engine install their
// own). A job runs only with a host in place.
void ensureValidationHost();

}  // namespace qorapi
