// The one registration of the UI widgets' scene-facing types.
#pragma once

/// Enters every type of this folder in the type table (once; later calls do nothing).
void RegisterUiTypes();
