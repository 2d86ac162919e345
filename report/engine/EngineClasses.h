#pragma once
// The generation engine's one registration: the engine class reports
// create, the band-engine classes detail bands create, and the report
// classes that component streams name. The program's start-up and every
// test main call it.

void RegisterEngineClasses();
