#!/usr/bin/env escript
%% Erlang's erl_tar over a tree: escript writers.escript ROOT OUT
%% erl_tar:create/3 of "usr" (it adds a folder's contents, not the folder
%% itself); symbolic links are kept as links (no dereference). erl_tar has
%% no hard links: a second name of a file is a file of its own.
main([Root, Out]) ->
    ok = file:set_cwd(Root),
    ok = erl_tar:create(Out, ["usr"], []).
