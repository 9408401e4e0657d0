"""The engine scripts beside this one, which have no .py name, loaded as modules."""
import importlib.machinery
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, script):
    loader = importlib.machinery.SourceFileLoader(name, os.path.join(HERE, script))
    spec = importlib.util.spec_from_loader(name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module
