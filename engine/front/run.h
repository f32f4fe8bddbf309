#pragma once

// Carries a run whose options are read through to its end; returns its status.
int run_sequence();
