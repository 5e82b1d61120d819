#pragma once

namespace packhound {

class Prompter;
struct ClientProblem;

/// Says what the IRC client's adapter reported, in a message box of its own.
void showClientProblem(Prompter& prompter, const ClientProblem& problem);

} // namespace packhound
