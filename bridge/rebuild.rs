//! The core's output back into a host stream, in one pass, checking every
//! record first: a bad record becomes an error, never a panic in the host's
//! constructors.
//!
//! Each call into the host's token API is a round trip into the compiler, and
//! this code runs unoptimised in users' debug builds, so the work per record
//! is kept small: a plan's runs of call-site tokens are lexed by the host in
//! one call each, and output tokens that copy an input token are the host's
//! own objects, cloned.

use std::str::FromStr;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Span, TokenStream, TokenTree};

use crate::abi::{
    delimiter, spacing, zelk_token, KIND_GROUP, KIND_IDENT, KIND_INPUT, KIND_LITERAL, KIND_PUNCT,
    KIND_RUN,
};
use crate::flat::Flat;

/// A group being rebuilt: its trees so far, and the streams they were cut
/// into where a run came between.
struct Open {
    delim: Delimiter,
    span: Span,
    end: usize,
    trees: Vec<TokenTree>,
    pieces: Vec<TokenStream>,
}

impl Open {
    fn new(delim: Delimiter, span: Span, end: usize) -> Open {
        Open {
            delim,
            span,
            end,
            trees: Vec::new(),
            pieces: Vec::new(),
        }
    }

    fn push_stream(&mut self, stream: TokenStream) {
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.pieces.push(trees.into_iter().collect());
        }
        self.pieces.push(stream);
    }

    fn finish(mut self) -> TokenStream {
        if self.pieces.is_empty() {
            return self.trees.into_iter().collect();
        }
        if !self.trees.is_empty() {
            let trees = std::mem::take(&mut self.trees);
            self.pieces.push(trees.into_iter().collect());
        }
        self.pieces.into_iter().collect()
    }
}

pub(crate) fn rebuild(
    tokens: &[zelk_token],
    text: &[u8],
    input: &Flat,
) -> Result<TokenStream, String> {
    let mut stack = vec![Open::new(Delimiter::None, Span::call_site(), tokens.len())];
    for (index, token) in tokens.iter().enumerate() {
        let start = token.text_offset as usize;
        let text_of = || -> Result<&str, String> {
            let bytes = start
                .checked_add(token.text_length as usize)
                .and_then(|end| text.get(start..end))
                .ok_or("token text out of range")?;
            std::str::from_utf8(bytes).map_err(|_| "token text is not UTF-8".to_owned())
        };
        let span_of = |handle: u32| -> Result<Span, String> {
            input
                .spans
                .get(handle as usize)
                .copied()
                .ok_or_else(|| format!("span handle {handle} out of range"))
        };
        let open = stack.last_mut().ok_or("unbalanced groups")?;
        let parent_end = open.end;
        if token.kind != KIND_GROUP && token.end as usize != index + 1 {
            return Err(format!("bad end at token {index}"));
        }
        match token.kind {
            KIND_RUN => {
                let source = text_of()?;
                let stream = TokenStream::from_str(source)
                    .map_err(|_| format!("bad token run `{source}`"))?;
                open.push_stream(stream);
            }
            KIND_INPUT => {
                let tree = input
                    .trees
                    .get(start)
                    .ok_or_else(|| format!("input tree {start} out of range"))?;
                if let TokenTree::Group(_) = tree {
                    return Err(format!("input tree {start} is a group"));
                }
                open.trees.push(tree.clone());
            }
            KIND_GROUP => {
                let end = token.end as usize;
                if end <= index || end > parent_end {
                    return Err(format!("group end {end} out of place at token {index}"));
                }
                let delim = delimiter(token.delim)
                    .ok_or_else(|| format!("bad delimiter {}", token.delim))?;
                let span = span_of(token.span)?;
                stack.push(Open::new(delim, span, end));
            }
            KIND_IDENT => {
                let span = span_of(token.span)?;
                let ident = make_ident(text_of()?, token.raw != 0, span, token.span, input)?;
                open.trees.push(TokenTree::Ident(ident));
            }
            KIND_PUNCT => {
                let span = span_of(token.span)?;
                let text = text_of()?;
                let mut chars = text.chars();
                let (Some(ch), None) = (chars.next(), chars.next()) else {
                    return Err(format!("bad punctuation `{text}`"));
                };
                if !"=<>!~+-*/%^&|@.,;:#$?'".contains(ch) {
                    return Err(format!("bad punctuation `{text}`"));
                }
                let spacing = spacing(token.spacing)
                    .ok_or_else(|| format!("bad spacing {}", token.spacing))?;
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(span);
                open.trees.push(TokenTree::Punct(punct));
            }
            KIND_LITERAL => {
                let span = span_of(token.span)?;
                let text = text_of()?;
                let mut literal =
                    Literal::from_str(text).map_err(|_| format!("bad literal `{text}`"))?;
                literal.set_span(span);
                open.trees.push(TokenTree::Literal(literal));
            }
            other => return Err(format!("bad token kind {other}")),
        }
        while stack.len() > 1 && stack.last().is_some_and(|open| open.end == index + 1) {
            let Some(open) = stack.pop() else { break };
            let (delim, span) = (open.delim, open.span);
            let mut group = Group::new(delim, open.finish());
            group.set_span(span);
            if let Some(parent) = stack.last_mut() {
                parent.trees.push(TokenTree::Group(group));
            }
        }
    }
    match stack.pop() {
        Some(top) if stack.is_empty() => Ok(top.finish()),
        _ => Err("unclosed group".to_owned()),
    }
}

/// `Ident::new` panics on text that is not an identifier, so check first.
/// `$crate` (from a `macro_rules!` expansion) cannot be made anew on every
/// host, so it is the input's own identifier, cloned.
fn make_ident(
    name: &str,
    raw: bool,
    span: Span,
    handle: u32,
    input: &Flat,
) -> Result<Ident, String> {
    let bad = || format!("bad identifier `{}{name}`", if raw { "r#" } else { "" });
    if name == "$crate" && !raw {
        let owner = input.span_owner.get(handle as usize).copied();
        return match owner.and_then(|index| input.trees.get(index as usize)) {
            Some(TokenTree::Ident(ident)) if ident.to_string() == name => Ok(ident.clone()),
            _ => Err(bad()),
        };
    }
    if raw && matches!(name, "_" | "crate" | "self" | "super" | "Self") {
        return Err(bad());
    }
    // A plain loop: this runs unoptimised in users' debug builds, where
    // iterator adapters cost many times more per byte.
    let bytes = name.as_bytes();
    let mut valid = matches!(bytes.first(), Some(b'a'..=b'z' | b'A'..=b'Z' | b'_'));
    let mut ascii = true;
    let mut i = 1;
    while i < bytes.len() {
        let b = bytes[i];
        ascii &= b.is_ascii();
        valid &= matches!(b, b'a'..=b'z' | b'A'..=b'Z' | b'0'..=b'9' | b'_');
        i += 1;
    }
    if ascii && bytes.first().is_some_and(u8::is_ascii) {
        if !valid {
            return Err(bad());
        }
        return Ok(if raw {
            Ident::new_raw(name, span)
        } else {
            Ident::new(name, span)
        });
    }
    // Non-ASCII: let the host's lexer judge, and keep what it made.
    let source = if raw {
        format!("r#{name}")
    } else {
        name.to_owned()
    };
    let mut trees = TokenStream::from_str(&source)
        .map_err(|_| bad())?
        .into_iter();
    match (trees.next(), trees.next()) {
        (Some(TokenTree::Ident(mut ident)), None) if ident.to_string() == source => {
            ident.set_span(span);
            Ok(ident)
        }
        _ => Err(bad()),
    }
}

/// Compares two streams as far as a proc macro can observe them: kinds,
/// texts, spacing, delimiters, and every span (position and hygiene, as the
/// host's debug form of a span shows both), then the host's rendering.
/// Returns the number of trees compared, or the first difference.
pub(crate) fn compare(a: &TokenStream, b: &TokenStream) -> Result<usize, String> {
    let span = |s: Span| format!("{s:?}");
    let mut count = 0;
    let mut stack = vec![(a.clone().into_iter(), b.clone().into_iter())];
    while let Some((left, right)) = stack.last_mut() {
        let (x, y) = match (left.next(), right.next()) {
            (None, None) => {
                stack.pop();
                continue;
            }
            (Some(x), Some(y)) => (x, y),
            (x, y) => return Err(format!("tree {count}: {x:?} against {y:?}")),
        };
        count += 1;
        let same = match (&x, &y) {
            (TokenTree::Group(g), TokenTree::Group(h)) => {
                let same = g.delimiter() == h.delimiter()
                    && span(g.span_open()) == span(h.span_open())
                    && span(g.span_close()) == span(h.span_close());
                stack.push((g.stream().into_iter(), h.stream().into_iter()));
                same
            }
            (TokenTree::Ident(i), TokenTree::Ident(j)) => i.to_string() == j.to_string(),
            (TokenTree::Punct(p), TokenTree::Punct(q)) => {
                p.as_char() == q.as_char() && p.spacing() == q.spacing()
            }
            (TokenTree::Literal(l), TokenTree::Literal(m)) => l.to_string() == m.to_string(),
            _ => false,
        };
        if !same || span(x.span()) != span(y.span()) {
            if let (TokenTree::Group(g), TokenTree::Group(h)) = (&x, &y) {
                return Err(format!(
                    "tree {count}: group {:?} {:?} against {:?} {:?}",
                    g.span_open(),
                    g.span_close(),
                    h.span_open(),
                    h.span_close()
                ));
            }
            return Err(format!("tree {count}: {x:?} against {y:?}"));
        }
    }
    if a.to_string() != b.to_string() {
        return Err(format!("rendering `{a}` against `{b}`"));
    }
    Ok(count)
}
