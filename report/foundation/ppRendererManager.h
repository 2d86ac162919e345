#pragma once
// The renderer registry a file writer keeps per output format: a
// program-wide list of renderer kinds by the draw-command class each serves
// (a later registration for the same command class replaces the earlier
// one, under the registry's own lock), and per document one renderer of
// each kind, made on first use and found for a command by its class or its
// nearest ancestor up to the draw command's base.

#include "platform/core/System.h"
#include "report/foundation/ppPage.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

template <class TRenderer> class TppRendererManager {
public:
    // A kind of renderer: the command class it serves and how to make one.
    // A command class of a library above the writer's is named instead and
    // found by name when a command is looked up.
    struct TRendererClass {
        std::type_index Type;
        TClass DrawCommandClass;
        std::function<std::unique_ptr<TRenderer>()> Create;
        QString DrawCommandClassName = {};

        bool Serves(TClass aClass) const
        {
            return DrawCommandClass ? DrawCommandClass == aClass : aClass->ClassName() == DrawCommandClassName;
        }
        bool ServesSameAs(const TRendererClass& aOther) const
        {
            return DrawCommandClass == aOther.DrawCommandClass &&
                   DrawCommandClassName == aOther.DrawCommandClassName;
        }
    };

    TppRendererManager() = default;
    // The renderers go in the reverse order of their making.
    ~TppRendererManager()
    {
        while (!FRenderers.empty())
            FRenderers.pop_back();
    }
    TppRendererManager(const TppRendererManager&) = delete;
    TppRendererManager& operator=(const TppRendererManager&) = delete;

    static void RegisterRenderer(const TRendererClass& aRendererClass)
    {
        const std::lock_guard guard(Lock());
        std::erase_if(Registry(),
                      [&](const TRendererClass& aClass) { return aClass.ServesSameAs(aRendererClass); });
        Registry().push_back(aRendererClass);
    }
    static void UnregisterRenderer(std::type_index aRendererType)
    {
        const std::lock_guard guard(Lock());
        std::erase_if(Registry(), [&](const TRendererClass& aClass) { return aClass.Type == aRendererType; });
    }
    template <class T> static void RegisterRenderer()
    {
        RegisterRenderer({typeid(T), T::DrawCommandClass(), [] { return std::make_unique<T>(); }, {}});
    }
    template <class T> static void UnregisterRenderer() { UnregisterRenderer(typeid(T)); }

    // The lookup takes no lock: registrations happen at start-up, before
    // any document renders.
    TRenderer* GetRendererForDrawCommand(TppDrawCommand* aDrawCommand)
    {
        const TRendererClass* found = nullptr;
        for (TClass c = aDrawCommand->ClassType(); c && !found; c = c->ClassParent()) {
            for (const TRendererClass& rendererClass : Registry())
                if (rendererClass.Serves(c)) {
                    found = &rendererClass;
                    break;
                }
            if (c == TppDrawCommand::ClassInfo())
                break;
        }
        if (!found)
            return nullptr;
        for (const auto& [type, renderer] : FRenderers)
            if (type == found->Type)
                return renderer.get();
        FRenderers.emplace_back(found->Type, found->Create());
        return FRenderers.back().second.get();
    }

private:
    static std::vector<TRendererClass>& Registry()
    {
        static std::vector<TRendererClass> registry;
        return registry;
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }

    std::vector<std::pair<std::type_index, std::unique_ptr<TRenderer>>> FRenderers;
};
