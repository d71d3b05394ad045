//! `#[derive(FromRef)]` on real state structs: every field projected out of
//! the whole state, used directly and through `State<T>`.
#![deny(warnings)]

use std::cell::Cell;
use std::marker::PhantomData;
use std::rc::Rc;
use std::sync::Arc;

use zelk::extract::{FromRef, State};
use zelk::test_support::{extract_parts, get};
use zelk_macros::FromRef;

#[derive(Clone, Debug, PartialEq)]
struct Pool(String);

#[derive(Clone, Debug, PartialEq)]
struct Config {
    port: u16,
}

/// Not `Clone`: only a skipped field may have such a type.
#[derive(Debug, PartialEq)]
struct Secret(&'static str);

#[derive(FromRef)]
struct AppState {
    pool: Pool,
    config: Config,
    name: &'static str,
    retries: u8,
    shared: Arc<Vec<u32>>,
    #[from_ref(skip)]
    secret: Secret,
}

fn app_state() -> AppState {
    AppState {
        pool: Pool("db".to_owned()),
        config: Config { port: 8080 },
        name: "app",
        retries: 3,
        shared: Arc::new(vec![1, 2]),
        secret: Secret("hidden"),
    }
}

#[test]
fn every_field_is_projected_out_of_the_state() {
    let state = app_state();
    assert_eq!(Pool::from_ref(&state), Pool("db".to_owned()));
    assert_eq!(Config::from_ref(&state), Config { port: 8080 });
    assert_eq!(<&'static str>::from_ref(&state), "app");
    assert_eq!(u8::from_ref(&state), 3);
    let shared = Arc::<Vec<u32>>::from_ref(&state);
    assert!(
        Arc::ptr_eq(&shared, &state.shared),
        "an Arc field is cloned, not deep-copied"
    );
    assert_eq!(state.secret, Secret("hidden"));
}

#[test]
fn a_reference_field_is_returned_as_is() {
    static NAME: &str = "static name";
    let state = AppState {
        name: NAME,
        ..app_state()
    };
    let name = <&'static str>::from_ref(&state);
    assert!(
        std::ptr::eq(name, NAME),
        "the very same reference comes back"
    );
}

#[test]
fn state_extractor_takes_its_part_through_the_generated_impls() {
    let (mut parts, _) = get("/").into_parts();
    let state = app_state();
    let State(pool) = extract_parts::<State<Pool>, _>(&mut parts, &state).unwrap();
    let State(config) = extract_parts::<State<Config>, _>(&mut parts, &state).unwrap();
    assert_eq!(
        (pool, config),
        (Pool("db".to_owned()), Config { port: 8080 })
    );
}

/// Counts its clones, to show that each projection clones its field once.
#[derive(Debug)]
struct Counted(Rc<Cell<u32>>);

impl Clone for Counted {
    fn clone(&self) -> Self {
        self.0.set(self.0.get() + 1);
        Counted(self.0.clone())
    }
}

#[derive(FromRef)]
struct CountingState {
    counted: Counted,
}

// A reference in a tuple struct is handed out as it is, as in a named field:
// cloning `&'static Config` would give a `Config`.
#[derive(FromRef)]
struct CountingTuple(Counted, &'static str, &'static Config);

static CONFIG: Config = Config { port: 9 };

#[test]
fn from_ref_clones_the_field_once_per_call() {
    let clones = Rc::new(Cell::new(0));
    let state = CountingState {
        counted: Counted(clones.clone()),
    };
    let _a = Counted::from_ref(&state);
    assert_eq!(clones.get(), 1);
    let _b = Counted::from_ref(&state);
    assert_eq!(clones.get(), 2);

    let tuple = CountingTuple(Counted(clones.clone()), "t", &CONFIG);
    let _c = Counted::from_ref(&tuple);
    assert_eq!(clones.get(), 3);
    assert_eq!(<&'static str>::from_ref(&tuple), "t");
    assert!(std::ptr::eq(<&'static Config>::from_ref(&tuple), &CONFIG));
}

// Which types implement FromRef<S>: the generated impls, and nothing for a
// skipped field. Method resolution picks the `Yes` impl when the bound holds.
struct Probe<T, S>(PhantomData<(T, S)>);

trait Yes {
    fn implemented(&self) -> bool {
        true
    }
}
impl<T: FromRef<S>, S> Yes for Probe<T, S> {}

trait No {
    fn implemented(&self) -> bool {
        false
    }
}
impl<T, S> No for &Probe<T, S> {}

macro_rules! implements_from_ref {
    ($ty:ty, $state:ty) => {
        (&Probe::<$ty, $state>(PhantomData)).implemented()
    };
}

#[allow(dead_code)]
#[derive(FromRef)]
struct SkippingState {
    kept: Pool,
    #[from_ref(skip)]
    skipped: Config,
    #[from_ref(skip, skip)]
    twice_in_one: Counted,
    #[from_ref()]
    #[from_ref(skip)]
    after_empty: u16,
}

#[allow(dead_code)]
#[derive(FromRef)]
struct OtherState {
    config: Config,
}

#[test]
fn skipped_fields_get_no_implementation() {
    assert!(implements_from_ref!(Pool, SkippingState));
    assert!(!implements_from_ref!(Config, SkippingState));
    assert!(!implements_from_ref!(Counted, SkippingState));
    assert!(!implements_from_ref!(u16, SkippingState));
    // The implementations are for the deriving struct only.
    assert!(implements_from_ref!(Config, OtherState));
    assert!(!implements_from_ref!(Pool, OtherState));
    // The probe itself: the framework's identity impl needs Clone.
    assert!(!implements_from_ref!(Secret, Secret));
}

#[allow(dead_code)]
mod shapes {
    use zelk_macros::FromRef;

    #[derive(FromRef)]
    pub struct Unit;

    #[derive(FromRef)]
    pub struct Empty {}

    #[derive(FromRef)]
    pub struct EmptyTuple();

    /// A where clause without generic parameters is accepted.
    #[derive(FromRef)]
    pub struct Bounded
    where
        u8: Copy,
    {
        pub value: u8,
    }

    /// Attributes, visibility and a raw field name pass through.
    #[derive(FromRef)]
    pub struct Decorated {
        /// The number.
        #[cfg_attr(any(), from_ref(skip))]
        pub(crate) r#type: u32,
    }
}

/// A field type nested far deeper than ordinary code (forty blocks inside
/// an array length) comes back whole: the bridge rebuilds such output with
/// a stack of its own rather than by recursion.
mod deep {
    #![allow(unused_braces)]
    use zelk::extract::FromRef;
    use zelk_macros::FromRef;

    #[derive(FromRef)]
    struct Deep {
        bytes: [u8; {
            {
                {
                    {
                        {
                            {
                                {
                                    {
                                        {
                                            {
                                                {
                                                    {
                                                        {
                                                            {
                                                                {
                                                                    {
                                                                        {
                                                                            {
                                                                                {
                                                                                    {
                                                                                        {
                                                                                            {
                                                                                                {
                                                                                                    {
                                                                                                        {
                                                                                                            {
                                                                                                                {
                                                                                                                    {
                                                                                                                        {
                                                                                                                            {
                                                                                                                                {
                                                                                                                                    {
                                                                                                                                        {
                                                                                                                                            {
                                                                                                                                                {
                                                                                                                                                    {
                                                                                                                                                        {
                                                                                                                                                            {
                                                                                                                                                                {
                                                                                                                                                                    {
                                                                                                                                                                        2
                                                                                                                                                                    }
                                                                                                                                                                }
                                                                                                                                                            }
                                                                                                                                                        }
                                                                                                                                                    }
                                                                                                                                                }
                                                                                                                                            }
                                                                                                                                        }
                                                                                                                                    }
                                                                                                                                }
                                                                                                                            }
                                                                                                                        }
                                                                                                                    }
                                                                                                                }
                                                                                                            }
                                                                                                        }
                                                                                                    }
                                                                                                }
                                                                                            }
                                                                                        }
                                                                                    }
                                                                                }
                                                                            }
                                                                        }
                                                                    }
                                                                }
                                                            }
                                                        }
                                                    }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }],
        flag: bool,
    }

    #[test]
    fn deeply_nested_field_types_come_back_whole() {
        let state = Deep {
            bytes: [1, 2],
            flag: true,
        };
        assert_eq!(<[u8; 2]>::from_ref(&state), [1, 2]);
        assert!(bool::from_ref(&state));
    }
}

#[test]
fn other_struct_shapes() {
    assert_eq!(u8::from_ref(&shapes::Bounded { value: 9 }), 9);
    assert_eq!(u32::from_ref(&shapes::Decorated { r#type: 4 }), 4);
}

/// `Self` in a field type is the state struct itself.
#[derive(FromRef, Clone, Debug, PartialEq)]
struct Node {
    next: Option<Box<Self>>,
    children: Vec<Self>,
    label: &'static str,
}

#[test]
fn self_in_a_field_type_is_the_state_struct() {
    let leaf = Node {
        next: None,
        children: Vec::new(),
        label: "leaf",
    };
    let root = Node {
        next: Some(Box::new(leaf.clone())),
        children: vec![leaf.clone(), leaf.clone()],
        label: "root",
    };
    assert_eq!(
        Option::<Box<Node>>::from_ref(&root),
        Some(Box::new(leaf.clone()))
    );
    assert_eq!(Vec::<Node>::from_ref(&root).len(), 2);
    assert_eq!(<&'static str>::from_ref(&root), "root");
}

/// Without the prelude: the generated code calls `clone` by its absolute
/// path, so `Clone` need not be in scope.
#[no_implicit_prelude]
mod without_prelude {
    #[derive(::std::clone::Clone, ::std::fmt::Debug, ::std::cmp::PartialEq)]
    pub struct Pool(pub u32);

    /// A reference the derive cannot see as one: cloned as what it is.
    pub type Label = &'static ::std::string::String;

    #[derive(::std::clone::Clone, ::zelk_macros::FromRef)]
    pub struct AppState {
        pub pool: Pool,
        pub label: Label,
        pub name: &'static str,
    }

    #[derive(::zelk_macros::FromRef)]
    pub struct Pair(pub u8, pub ::std::vec::Vec<u8>);
}

#[test]
fn from_ref_needs_no_prelude() {
    use without_prelude::{AppState, Label, Pair, Pool};
    static LABEL: String = String::new();
    let state = AppState {
        pool: Pool(3),
        label: &LABEL,
        name: "n",
    };
    assert_eq!(Pool::from_ref(&state), Pool(3));
    assert!(std::ptr::eq(Label::from_ref(&state), &LABEL));
    assert_eq!(<&str>::from_ref(&state), "n");
    let pair = Pair(1, vec![2]);
    assert_eq!(
        (u8::from_ref(&pair), Vec::<u8>::from_ref(&pair)),
        (1, vec![2])
    );
}

/// Deprecated state structs and fields: the implementations that name them
/// allow it, so that only the user's own uses warn (this file denies
/// warnings, the uses below allow them).
mod deprecated_state {
    use zelk_macros::FromRef;

    #[derive(Clone, Debug, PartialEq)]
    pub struct Pool(pub u32);

    #[deprecated(note = "use NewState")]
    #[derive(Clone, FromRef)]
    pub struct OldState {
        pub pool: Pool,
        pub name: &'static str,
    }

    #[derive(Clone, FromRef)]
    pub struct PartlyOld {
        #[deprecated]
        pub pool: Pool,
        pub retries: u8,
    }

    #[deprecated]
    #[derive(FromRef)]
    pub struct OldTuple(pub Pool);
}

#[test]
#[allow(deprecated)]
fn deprecated_states_project_their_fields() {
    use deprecated_state::{OldState, OldTuple, PartlyOld, Pool};
    let state = OldState {
        pool: Pool(1),
        name: "old",
    };
    assert_eq!(
        (Pool::from_ref(&state), <&str>::from_ref(&state)),
        (Pool(1), "old")
    );
    let state = PartlyOld {
        pool: Pool(2),
        retries: 3,
    };
    assert_eq!((Pool::from_ref(&state), u8::from_ref(&state)), (Pool(2), 3));
    assert_eq!(Pool::from_ref(&OldTuple(Pool(4))), Pool(4));
}
