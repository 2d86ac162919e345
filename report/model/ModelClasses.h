#pragma once
// The report model's one registration: the classes that component streams
// name (pipelines, fields, links, child pipelines and data sources). The
// program's start-up and every test main call it before reading a stream.

void RegisterModelClasses();
