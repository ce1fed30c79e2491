// The input poll during a search (PollInput, declared with the search state) and what it leaves
// for the analysis.
#pragma once

// Set by the analysis poll when it ended the search for a line that changes what the analysis
// looks at (a move, a take-back, a new position) before it goes on; the line waits in the
// pending queue.
extern int AnalysisRestart;
// Ends the analysis's search for the line, to be carried out before the analysis restarts.
void RestartAnalysisOn(const char* line);
// What the analysis does with a line read during its search other than "exit", "stop", "quit"
// and ".": answer it at once, restart on it (RestartAnalysisOn) or keep it for the end. Set by
// the analysis driver; without it every such line restarts the analysis.
extern void (*AnalysisLineAction)(const char* line);
