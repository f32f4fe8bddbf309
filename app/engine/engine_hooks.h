#pragma once

#include "engine.h"
#include "engine_call.h"

// The engine's reports in the application's types, as the hooks of runEngine pass them on.
EngineProgress progressFrom(const engine_progress& report);
ListedInterface interfaceFrom(const engine_listed_interface& listed);
FailureKind failureKindFrom(engine_failure_kind kind);
