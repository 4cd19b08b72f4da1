{ a
 b }(* c

*)
asmmov
end;
