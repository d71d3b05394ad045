//! `FromRef` for named-field structs without attributes, written straight
//! against the host's token API: the same output as zelk_macros (every
//! template token at the field type's first token's span, the struct name,
//! field names and types cloned from the input), built with as few host
//! calls as the output allows. Identifiers are made once per derive and
//! cloned with a new span; groups are built bottom-up from vectors.
//!
//! Only the benchmark's inputs are handled: it is a measuring stick.

use proc_macro::{Delimiter, Group, Ident, Punct, Spacing, Span, TokenStream, TokenTree};

#[proc_macro_derive(FromRef, attributes(from_ref))]
pub fn derive_from_ref(item: TokenStream) -> TokenStream {
    let mut trees = item.into_iter();
    let mut name: Option<Ident> = None;
    let mut body: Option<TokenStream> = None;
    while let Some(tree) = trees.next() {
        match tree {
            TokenTree::Ident(i) if name.is_none() && i.to_string() == "struct" => {
                if let Some(TokenTree::Ident(n)) = trees.next() {
                    name = Some(n);
                }
            }
            TokenTree::Group(g) if name.is_some() && g.delimiter() == Delimiter::Brace => {
                body = Some(g.stream());
                break;
            }
            _ => {}
        }
    }
    let (Some(state), Some(body)) = (name, body) else {
        return TokenStream::new();
    };
    let words = Words::new();
    let mut out: Vec<TokenTree> = Vec::new();
    for (field, ty) in fields(body) {
        write_impl(&mut out, &words, &state, &field, ty);
    }
    out.into_iter().collect()
}

/// `name: Type` pairs of a brace body; visibility skipped.
fn fields(body: TokenStream) -> Vec<(Ident, Vec<TokenTree>)> {
    let mut out = Vec::new();
    let mut trees = body.into_iter().peekable();
    while let Some(tree) = trees.next() {
        let TokenTree::Ident(ident) = tree else {
            continue;
        };
        if ident.to_string() == "pub" {
            if let Some(TokenTree::Group(g)) = trees.peek() {
                if g.delimiter() == Delimiter::Parenthesis {
                    trees.next();
                }
            }
            continue;
        }
        trees.next(); // `:`
        let mut ty = Vec::new();
        let mut depth = 0i32;
        for tree in trees.by_ref() {
            if let TokenTree::Punct(p) = &tree {
                match p.as_char() {
                    ',' if depth == 0 => break,
                    '<' => depth += 1,
                    '>' => depth -= 1,
                    _ => {}
                }
            }
            ty.push(tree);
        }
        out.push((ident, ty));
    }
    out
}

/// The template's identifiers, made once.
struct Words {
    impl_: Ident,
    zelk: Ident,
    extract: Ident,
    from_ref_trait: Ident,
    for_: Ident,
    fn_: Ident,
    from_ref: Ident,
    state: Ident,
    self_: Ident,
    std: Ident,
    clone: Ident,
    clone_trait: Ident,
}

impl Words {
    fn new() -> Words {
        let s = Span::call_site();
        Words {
            impl_: Ident::new("impl", s),
            zelk: Ident::new("zelk", s),
            extract: Ident::new("extract", s),
            from_ref_trait: Ident::new("FromRef", s),
            for_: Ident::new("for", s),
            fn_: Ident::new("fn", s),
            from_ref: Ident::new("from_ref", s),
            state: Ident::new("state", s),
            self_: Ident::new("Self", s),
            std: Ident::new("std", s),
            clone: Ident::new("clone", s),
            clone_trait: Ident::new("Clone", s),
        }
    }
}

fn id(out: &mut Vec<TokenTree>, word: &Ident, span: Span) {
    let mut ident = word.clone();
    ident.set_span(span);
    out.push(TokenTree::Ident(ident));
}

fn p(out: &mut Vec<TokenTree>, ch: char, spacing: Spacing, span: Span) {
    let mut punct = Punct::new(ch, spacing);
    punct.set_span(span);
    out.push(TokenTree::Punct(punct));
}

fn group(out: &mut Vec<TokenTree>, delim: Delimiter, inner: Vec<TokenTree>, span: Span) {
    let mut g = Group::new(delim, inner.into_iter().collect());
    g.set_span(span);
    out.push(TokenTree::Group(g));
}

fn path_sep(out: &mut Vec<TokenTree>, s: Span) {
    p(out, ':', Spacing::Joint, s);
    p(out, ':', Spacing::Alone, s);
}

fn write_impl(out: &mut Vec<TokenTree>, w: &Words, state: &Ident, field: &Ident, ty: Vec<TokenTree>) {
    let Some(s) = ty.first().map(TokenTree::span) else {
        return;
    };
    let is_ref = matches!(ty.first(), Some(TokenTree::Punct(p)) if p.as_char() == '&');
    use Spacing::Alone;
    // impl ::zelk::extract::FromRef<State> for Ty
    id(out, &w.impl_, s);
    path_sep(out, s);
    id(out, &w.zelk, s);
    path_sep(out, s);
    id(out, &w.extract, s);
    path_sep(out, s);
    id(out, &w.from_ref_trait, s);
    p(out, '<', Alone, s);
    out.push(TokenTree::Ident(state.clone()));
    p(out, '>', Alone, s);
    id(out, &w.for_, s);
    out.extend(ty);
    // { fn from_ref(state: &State) -> Self { body } }
    let mut item = Vec::new();
    id(&mut item, &w.fn_, s);
    id(&mut item, &w.from_ref, s);
    let mut params = Vec::new();
    id(&mut params, &w.state, s);
    p(&mut params, ':', Alone, s);
    p(&mut params, '&', Alone, s);
    params.push(TokenTree::Ident(state.clone()));
    group(&mut item, Delimiter::Parenthesis, params, s);
    p(&mut item, '-', Spacing::Joint, s);
    p(&mut item, '>', Alone, s);
    id(&mut item, &w.self_, s);
    let mut expr = Vec::new();
    if is_ref {
        // state.field
        id(&mut expr, &w.state, s);
        p(&mut expr, '.', Alone, s);
        expr.push(TokenTree::Ident(field.clone()));
    } else {
        // ::std::clone::Clone::clone(&state.field)
        path_sep(&mut expr, s);
        id(&mut expr, &w.std, s);
        path_sep(&mut expr, s);
        id(&mut expr, &w.clone, s);
        path_sep(&mut expr, s);
        id(&mut expr, &w.clone_trait, s);
        path_sep(&mut expr, s);
        id(&mut expr, &w.clone, s);
        let mut arg = Vec::new();
        p(&mut arg, '&', Alone, s);
        id(&mut arg, &w.state, s);
        p(&mut arg, '.', Alone, s);
        arg.push(TokenTree::Ident(field.clone()));
        group(&mut expr, Delimiter::Parenthesis, arg, s);
    }
    group(&mut item, Delimiter::Brace, expr, s);
    group(out, Delimiter::Brace, item, s);
}
