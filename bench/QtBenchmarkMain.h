#pragma once
#include <QApplication>

#include <benchmark/benchmark.h>

// main() of a benchmark that needs widgets: one application object (offscreen unless a
// platform is set), then the registered benchmarks.
inline int runQtBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
