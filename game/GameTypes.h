// Enters every component, asset and static operation of the game in the engine's type tables.
#pragma once

/// Idempotent; call once before the first scene loads.
void RegisterGameTypes();
