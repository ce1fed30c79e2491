// The input poll during a search (PollInput, declared with the search state) and what it leaves
// for the analysis.
#pragma once

// Set by the analysis poll when it ended the search for lines that the analysis handles (a move,
// a take-back, a new position) before it goes on; the lines wait in the pending queue.
extern int AnalysisRestart;
